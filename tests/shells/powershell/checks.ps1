# Checks of the PowerShell completion script beyond the shared scenarios:
# what loading it leaves behind, the debug log, the request in each argument
# passing mode, with the cursor inside the line and with variables in it, the
# directive line, the escaping, constrained sessions, and completions from the
# real velk.
#
#   pwsh -NoProfile -NonInteractive -File checks.ps1 <velk> <stand-in dir>
#       <fixture dir> <scratch dir>
#
# The stand-in directory holds the stand-in as "velk" and is first on PATH.
# Prints one "ok" or "not ok" line per check; exits with the number of
# failed checks.
param(
    [string]$Velk,
    [string]$StandIn,
    [string]$Fixture,
    [string]$Scratch
)
$ErrorActionPreference = 'Stop'
$Velk, $StandIn, $Fixture, $Scratch = ($Velk, $StandIn, $Fixture, $Scratch | Resolve-Path).Path
Set-Location -LiteralPath $Fixture
$script:Failed = 0

# Runs Body, which returns a description of each problem it finds: "ok"
# when it returns none and throws nothing, else "not ok" and the problems.
function Assert-NoProblem([string]$Name, [scriptblock]$Body) {
    try {
        $Problem = & $Body
    } catch {
        $Problem = "threw: $_", $_.ScriptStackTrace
    }
    if ($Problem) {
        $script:Failed++
        "not ok - $Name"
        foreach ($Line in $Problem) {
            "    $Line"
        }
    } else {
        "ok - $Name"
    }
}

# Describes the difference between two lists, or nothing when they agree.
function Compare-List([string]$What, $Expected, $Actual) {
    $Expected, $Actual = @($Expected), @($Actual)
    if (($Expected -join "`n") -cne ($Actual -join "`n")) {
        "$What expected: [$($Expected -join '] [')]"
        "$What actual:   [$($Actual -join '] [')]"
    }
}

function Set-Answer([string]$Text) {
    # Byte for byte, in a way that constrained sessions allow too.
    Set-Content -NoNewline -LiteralPath (Join-Path $StandIn 'answer') -Value $Text
    Set-Content -NoNewline -LiteralPath (Join-Path $StandIn 'log') -Value ''
}

function Get-Requests {
    @(Get-Content -LiteralPath (Join-Path $StandIn 'log'))
}

function Complete([string]$Line, [int]$Cursor = $Line.Length) {
    TabExpansion2 -inputScript $Line -cursorColumn $Cursor
}

# Runs the body with the real velk first on PATH instead of the stand-in.
function With-RealVelk([scriptblock]$Body) {
    $Saved = $env:PATH
    $env:PATH = (Split-Path -Parent $Velk) + [IO.Path]::PathSeparator + $Saved
    try {
        & $Body
    } finally {
        $env:PATH = $Saved
    }
}

$ScriptText = (& $Velk completion powershell) -join "`n"
$ScriptFile = Join-Path $Scratch 'velk.ps1'
Set-Content -LiteralPath $ScriptFile -Value $ScriptText
Set-PSReadLineKeyHandler -Key Tab -Function TabCompleteNext

Assert-NoProblem 'the script parses without errors' {
    $Tokens = $ParseErrors = $null
    [void][System.Management.Automation.Language.Parser]::ParseInput($ScriptText, [ref]$Tokens, [ref]$ParseErrors)
    $ParseErrors | ForEach-Object { "$($_.Extent.StartLineNumber): $($_.Message)" }
}

# Everything a session holds that the script could leave behind.
function Get-SessionState {
    @{
        Functions = @(Get-ChildItem function: | ForEach-Object Name | Sort-Object)
        Variables = @(Get-Variable -Scope Global | ForEach-Object Name |
            Where-Object { $_ -notin '?', '^', '$', '_', 'Matches', 'Before', 'Loaded' } | Sort-Object)
        Environment = @(Get-ChildItem env: | ForEach-Object { "$($_.Name)=$($_.Value)" } | Sort-Object)
    }
}

$Before = Get-SessionState
$Error.Clear()
# Loaded the way the completion command's help tells users to.
& $Velk completion powershell | Out-String | Invoke-Expression
$Loaded = Get-SessionState

Assert-NoProblem 'loading adds its two functions and one variable, and no error' {
    Compare-List 'new functions' @('__velk_debug', '__velk_escapeStringWithSpecialChars') (
        $Loaded.Functions | Where-Object { $_ -notin $Before.Functions })
    Compare-List 'new variables' @('__velkCompleterBlock') (
        $Loaded.Variables | Where-Object { $_ -notin $Before.Variables })
    Compare-List 'environment' $Before.Environment $Loaded.Environment
    Compare-List 'errors' @() @($Error | ForEach-Object { "$_" })
}

Assert-NoProblem 'a completion leaves the session as it was, exit code and active help included' {
    $global:LASTEXITCODE = 3
    Set-Answer "install`n:4`n"
    foreach ($ActiveHelp in $null, '1') {
        $env:VELK_ACTIVE_HELP = $ActiveHelp
        $Error.Clear()
        $Start = Get-SessionState
        $Result = Complete 'velk ins'
        $After = Get-SessionState
        Compare-List 'result' @('install') $Result.CompletionMatches.CompletionText
        Compare-List "functions (VELK_ACTIVE_HELP=$ActiveHelp)" $Start.Functions $After.Functions
        Compare-List "variables (VELK_ACTIVE_HELP=$ActiveHelp)" $Start.Variables $After.Variables
        Compare-List "environment (VELK_ACTIVE_HELP=$ActiveHelp)" $Start.Environment $After.Environment
        Compare-List 'errors' @() @($Error | ForEach-Object { "$_" })
        Compare-List 'exit code' @(3) @($global:LASTEXITCODE)
    }
    $env:VELK_ACTIVE_HELP = $null
}

# Runs the body with a program of its own as velk, a shell script that
# answers with one value made of what it echoes.
function With-Program([string]$Name, [string]$Echoed, [scriptblock]$Body) {
    $Dir = Join-Path $Scratch $Name
    New-Item -ItemType Directory -Path $Dir | Out-Null
    $Program = Join-Path $Dir 'velk'
    Set-Content -NoNewline -LiteralPath $Program -Value "#!/bin/sh`necho `"$Echoed`"`necho :4`n"
    chmod +x $Program
    $Saved = $env:PATH
    $env:PATH = $Dir + [IO.Path]::PathSeparator + $Saved
    try {
        & $Body
    } finally {
        $env:PATH = $Saved
    }
}

Assert-NoProblem 'the program runs with VELK_ACTIVE_HELP=0 whatever the session has' {
    With-Program 'active-help' 'value-${VELK_ACTIVE_HELP-unset}' {
        foreach ($ActiveHelp in $null, '1', '0') {
            $env:VELK_ACTIVE_HELP = $ActiveHelp
            Compare-List "offered with VELK_ACTIVE_HELP=$ActiveHelp" @('value-0') (
                (Complete 'velk v').CompletionMatches.CompletionText)
        }
    }
    $env:VELK_ACTIVE_HELP = $null
}

# run.sh gives this session /dev/null as input; the program must not get the
# session's input (in a terminal, keys typed meanwhile would echo there).
Assert-NoProblem 'the program gets input of its own' {
    With-Program 'input' 'input-$(test -p /dev/stdin && echo pipe || echo inherited)' {
        Compare-List 'offered' @('input-pipe') (Complete 'velk i').CompletionMatches.CompletionText
    }
}

Assert-NoProblem 'the debug log gets the script''s lines appended only while BASH_COMP_DEBUG_FILE is set' {
    $Log = Join-Path $Scratch 'debug.log'
    [System.IO.File]::WriteAllText($Log, "earlier line`n")
    Set-Answer "install`n:4`n"
    $env:BASH_COMP_DEBUG_FILE = $Log
    try {
        [void](Complete 'velk ins')
    } finally {
        $env:BASH_COMP_DEBUG_FILE = $null
    }
    $Lines = @(Get-Content -LiteralPath $Log)
    if ($Lines[0] -cne 'earlier line') {
        "the log was not appended to: it begins with [$($Lines[0])]"
    }
    foreach ($Wanted in 'Calling velk __complete ins', 'Directive: 4', 'stand-in: this line is on standard error') {
        if (-not ($Lines | Where-Object { $_.Contains($Wanted) })) {
            "no line of the log mentions [$Wanted]; it has:"
            $Lines
        }
    }
    $Size = (Get-Item -LiteralPath $Log).Length
    $Listing = @(Get-ChildItem -Force -Recurse -Name $Fixture)
    foreach ($Value in $null, '') {
        $env:BASH_COMP_DEBUG_FILE = $Value
        [void](Complete 'velk ins')
    }
    $env:BASH_COMP_DEBUG_FILE = $null
    if ((Get-Item -LiteralPath $Log).Length -ne $Size) {
        'the log grew while BASH_COMP_DEBUG_FILE was unset or empty'
    }
    Compare-List 'working directory' $Listing @(Get-ChildItem -Force -Recurse -Name $Fixture)
}

# A stale BASH_COMP_DEBUG_FILE, say into a removed temporary directory,
# costs the log lines and nothing else.
Assert-NoProblem 'a debug log that cannot be written leaves completion as it was' {
    Set-Answer "install`n:4`n"
    foreach ($Log in (Join-Path $Scratch 'gone/debug.log'), $Scratch) {
        $env:BASH_COMP_DEBUG_FILE = $Log
        $Error.Clear()
        try {
            $Result = Complete 'velk ins'
        } finally {
            $env:BASH_COMP_DEBUG_FILE = $null
        }
        Compare-List "offered with the log at $Log" @('install') $Result.CompletionMatches.CompletionText
        Compare-List 'errors' @() @($Error | ForEach-Object { "$_" })
    }
    if (Test-Path -LiteralPath (Join-Path $Scratch 'gone')) {
        'the log''s directory was created'
    }
}

Assert-NoProblem 'an empty last word reaches the program in every argument passing mode' {
    foreach ($Passing in 'Standard', 'Legacy', 'Windows') {
        Set-Answer ":0`n"
        $global:PSNativeCommandArgumentPassing = $Passing
        [void](Complete 'velk install ')
        Compare-List "request ($Passing)" @("__complete install ''") (Get-Requests)
    }
    $global:PSNativeCommandArgumentPassing = 'Standard'
    # The request runs at the session's level: a mode set only in a scope
    # nearer to the completer must not decide how the empty word is written.
    $PSNativeCommandArgumentPassing = 'Legacy'
    Set-Answer ":0`n"
    [void](Complete 'velk install ')
    Compare-List 'request (Legacy in a scope of its own)' @("__complete install ''") (Get-Requests)
}

Assert-NoProblem 'with the cursor inside the line only the text before it is sent' {
    Set-Answer "install`tinstalls a package`n:4`n"
    # After a whole word, with another one behind the cursor.
    $Result = Complete 'velk ins other' 8
    Compare-List 'request, cursor after a word' @('__complete ins') (Get-Requests)
    Compare-List 'offered' @('install') $Result.CompletionMatches.CompletionText
    # Inside a word: PowerShell hands over the whole word, the program gets its
    # part before the cursor, and the whole word is replaced.
    Set-Answer "install`tinstalls a package`n:4`n"
    $Result = Complete 'velk insxyz' 8
    Compare-List 'request, cursor inside a word' @('__complete ins') (Get-Requests)
    Compare-List 'offered' @('install') $Result.CompletionMatches.CompletionText
    Compare-List 'replaced' @('5 6') "$($Result.ReplacementIndex) $($Result.ReplacementLength)"
    # The cursor counts from the start of the input, which need not be velk.
    foreach ($Case in @{ Line = 'echo a; velk ins other'; Cursor = 16 },
            @{ Line = '    velk ins other'; Cursor = 12 },
            @{ Line = '$x = $(velk ins other)'; Cursor = 15 },
            @{ Line = "Get-Item .`n  velk ins other"; Cursor = 21 }) {
        Set-Answer "install`tinstalls a package`n:4`n"
        $Result = Complete $Case.Line $Case.Cursor
        Compare-List "request for [$($Case.Line)]" @('__complete ins') (Get-Requests)
        Compare-List 'offered' @('install') $Result.CompletionMatches.CompletionText
    }
}

# The request is PowerShell code: what the user typed there means what it
# would mean at the prompt, whatever the completer calls its own variables.
Assert-NoProblem 'variables in the typed line are the session''s own' {
    $Names = 'Command', 'Program', 'Arguments', 'Request', 'Version', 'Flag', 'Out', 'Item',
        'Value', 'Values', 'Line', 'Name', 'Directive', 'Mode', 'Text', 'WordToComplete',
        'CommandAst', 'CursorPosition'
    foreach ($Name in $Names) {
        Set-Variable -Scope Global -Name $Name -Value "user-$Name"
    }
    try {
        Set-Answer ":0`n"
        $Typed = ($Names | ForEach-Object { "`$$_" }) -join ' '
        [void](Complete "velk install $Typed ")
        Compare-List 'request' @("__complete install $(($Names | ForEach-Object { "user-$_" }) -join ' ') ''") (
            Get-Requests)
    } finally {
        Remove-Variable -Scope Global -Name $Names
    }
}

# A variable of a provider other than the environment's and the variables'
# own is that provider's content: a file's, which may be secret or never end.
# It goes as typed, never read; an environment variable is still expanded.
Assert-NoProblem 'a provider''s variable goes to the program as typed' {
    $Drive = Join-Path $Scratch 'drive'
    [void](New-Item -ItemType Directory -Force -Path $Drive)
    Set-Content -LiteralPath (Join-Path $Drive 'secret') -Value 'the secret'
    [void](New-PSDrive -Name VelkT -PSProvider FileSystem -Root $Drive)
    $env:VELK_SHOWN = 'shown'
    try {
        foreach ($Case in @{ Word = '${VelkT:secret}'; Sent = '\$\{VelkT:secret\}' },
                @{ Word = '"${VelkT:secret}"'; Sent = '\"\$\{VelkT:secret\}\"' },
                @{ Word = '${function:Complete}'; Sent = '\$\{function:Complete\}' },
                @{ Word = '$env:VELK_SHOWN'; Sent = 'shown' }) {
            Set-Answer ":0`n"
            [void](Complete "velk install $($Case.Word) ")
            Compare-List "request for $($Case.Word)" @("__complete install $($Case.Sent) ''") (Get-Requests)
        }
    } finally {
        Remove-PSDrive -Name VelkT
        Remove-Item -LiteralPath env:VELK_SHOWN
    }
}

Assert-NoProblem 'the escape filter marks exactly white space and PowerShell''s special characters' {
    $Ascii = -join [char[]](32..126)
    $Escaped = "$Ascii`t" | __velk_escapeStringWithSpecialChars
    $Wanted = '` !`"`#`$%`&`''`(`)*+`,-./0123456789:`;`<=`>?`@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\]^_``abcdefghijklmnopqrstuvwxyz`{`|`}~' + "```t"
    if ($Escaped -cne $Wanted) {
        "expected: $Wanted"
        "actual:   $Escaped"
    }
}

Assert-NoProblem 'an escaped value reads back as that one argument' {
    $Values = 'space value', 'dollar$sign', 'back`tick', 'semi;colon', 'a,b', "it's", '{braced}',
        '(round)', 'say "hi"', 'a|b', '<angled>', 'a&b', '#hash', '@at', "tab`there"
    foreach ($Value in $Values) {
        $Read = @(Invoke-Expression "Write-Output $($Value | __velk_escapeStringWithSpecialChars)")
        Compare-List "read back" @($Value) $Read
    }
}

Assert-NoProblem 'the last line is the directive, a number after any colons, and never a value' {
    # In strict mode, which must change nothing.
    Set-StrictMode -Version Latest
    # The answer, the typed line, what is offered ("throws" for the lone
    # empty string of directive 4 with nothing left).
    $Cases = @(
        @("zeta`n:36`n", 'velk x', 'throws'),
        @("install`n4`n", 'velk ', 'install'),
        @("install`n::4`n", 'velk x', 'throws'),
        @("install`n:`n", 'velk ', 'install'),
        @("file-one`n4x`n", 'velk fi', 'file-one'),
        @("file-one`n:-4`n", 'velk fi', 'file-one'),
        @("install`n:99999999999`n", 'velk ins', 'install'),
        @("other`n:x`n", 'velk install fi', './file.log ./file.txt'),
        @("install`n", 'velk ins', '')
    )
    foreach ($Case in $Cases) {
        $Answer, $Typed, $Wanted = $Case
        Set-Answer $Answer
        try {
            # No member enumeration on none in strict mode.
            $Offered = "$((Complete $Typed).CompletionMatches | ForEach-Object CompletionText)"
        } catch {
            $Offered = 'throws'
        }
        Compare-List "offered for [$($Answer -replace "`n", '\n')]" @($Wanted) @($Offered)
    }
}

Assert-NoProblem 'a script without descriptions asks __completeNoDesc' {
    & $Velk completion powershell --no-descriptions | Out-String | Invoke-Expression
    try {
        Set-Answer "install`n:4`n"
        [void](Complete 'velk ins')
        Compare-List 'request' @('__completeNoDesc ins') (Get-Requests)
    } finally {
        & $Velk completion powershell | Out-String | Invoke-Expression
    }
}

Assert-NoProblem 'the real velk completes subcommands, their arguments and file names' {
    With-RealVelk {
        $Result = Complete 'velk ins'
        Compare-List 'velk ins' @('install') $Result.CompletionMatches.CompletionText
        Compare-List 'kind' @('ParameterValue') $Result.CompletionMatches.ResultType
        Compare-List 'tool tip' @('installs a package') $Result.CompletionMatches.ToolTip
        Compare-List 'velk completion' @('bash', 'fish', 'powershell', 'zsh') (
            (Complete 'velk completion ').CompletionMatches.CompletionText)
        Compare-List 'velk install fi' @('./file.log', './file.txt') (
            (Complete 'velk install fi').CompletionMatches.CompletionText)
        Compare-List 'velk --to' @('--toggle') (Complete 'velk --to').CompletionMatches.CompletionText
        Set-PSReadLineKeyHandler -Key Tab -Function Complete
        try {
            Compare-List 'velk ins, bash-like' @('install ') (
                (Complete 'velk ins').CompletionMatches.CompletionText)
        } finally {
            Set-PSReadLineKeyHandler -Key Tab -Function TabCompleteNext
        }
    }
}

Assert-NoProblem 'the real velk and the script write to the same debug log' {
    $Log = Join-Path $Scratch 'real-debug.log'
    $env:BASH_COMP_DEBUG_FILE = $Log
    try {
        # An unknown command before the word: velk logs its error line.
        $Result = With-RealVelk { Complete 'velk nosuch ' }
    } finally {
        $env:BASH_COMP_DEBUG_FILE = $null
    }
    $Lines = @(Get-Content -LiteralPath $Log)
    foreach ($Wanted in '[Debug] [Error] ', 'Calling velk __complete nosuch ""') {
        if (-not ($Lines | Where-Object { $_.Contains($Wanted) })) {
            "no line of the log mentions [$Wanted]; it has:"
            $Lines
        }
    }
    # Directive 0: PowerShell offers file names.
    if ($Result.CompletionMatches.Count -eq 0 -or $Result.CompletionMatches[0].ResultType -notlike 'Provider*') {
        "expected file names, got: $($Result.CompletionMatches.CompletionText)"
    }
}

# Last, as a session cannot leave constrained language again.
Assert-NoProblem 'a constrained session gets plain texts' {
    $ExecutionContext.SessionState.LanguageMode = 'ConstrainedLanguage'
    $ErrorsBefore = $Error.Count
    Get-Content -Raw -LiteralPath $ScriptFile | Invoke-Expression
    Set-Answer "install`tinstalls a package`n:4`n"
    $Result = Complete 'velk ins'
    Compare-List 'text' @('install') $Result.CompletionMatches.CompletionText
    Compare-List 'kind' @('Text') $Result.CompletionMatches.ResultType
    Set-PSReadLineKeyHandler -Key Tab -Function Complete
    Set-Answer "unhide`tshow it again`nuninstall`tuninstalls a package`n:4`n"
    $Result = Complete 'velk un'
    Compare-List 'bash-like list' @('unhide     (show it again)', 'uninstall  (uninstalls a package)') (
        $Result.CompletionMatches.CompletionText)
    Compare-List 'errors' @() @($Error | Select-Object -First ($Error.Count - $ErrorsBefore) | ForEach-Object { "$_" })
}

exit $script:Failed
