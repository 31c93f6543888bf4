# powershell completion for @HEADER_NAME@ -*- shell-script -*-

# Appends its arguments, as one line, to the file that BASH_COMP_DEBUG_FILE
# names; does nothing while that variable is unset or empty. A log that
# cannot be written loses the line, silently and without an entry in $Error.
function __@PROGRAM@_debug {
    if ($env:BASH_COMP_DEBUG_FILE) {
        Add-Content -LiteralPath "$env:BASH_COMP_DEBUG_FILE" -Value "$args" -Encoding utf8 -ErrorAction Ignore
    }
}

# Puts a backtick before every character that PowerShell would otherwise read
# as syntax, so that a value is inserted as one literal argument.
filter __@PROGRAM@_escapeStringWithSpecialChars {
    $_ -replace '\s|#|@|\$|;|,|''|\{|\}|\(|\)|"|`|\||<|>|&', '`$&'
}

# The completer lives in a module of its own, made once as the script loads
# with what every Tab press needs: the module in whose empty scope the
# requests run, and the test of the words that may be evaluated there. (A
# module is made in a tenth of a press; so is the test.)
[scriptblock]${__@IDENT@CompleterBlock} = New-Module -ReturnResult -ArgumentList (New-Module -ScriptBlock {}) -ScriptBlock {
param($RequestScope)

# The request is evaluated, so that variables and quotes on the line are
# expanded. An element that would run something there (a subexpression,
# parentheses, a script block, a method call) goes as typed instead, in
# single quotes: a Tab press never runs the line. So does a bare word with a
# wildcard ("*", "?" or "["), which PowerShell would match against the file
# system for a native program, and a variable of a provider other than the
# environment and the variables themselves (${Temp:name} is a file's
# content, which may never end).
$IsPlain = {
    param($Element)
    if (($Element -is [System.Management.Automation.Language.StringConstantExpressionAst] -or
         $Element -is [System.Management.Automation.Language.ExpandableStringExpressionAst]) -and
        $Element.StringConstantType -eq 'BareWord' -and $Element.Value -match '[*?[]') {
        return $false
    }
    if ($Element -is [System.Management.Automation.Language.StringConstantExpressionAst]) {
        return $true
    }
    if ($Element -is [System.Management.Automation.Language.VariableExpressionAst]) {
        return -not $Element.VariablePath.IsDriveQualified -or
            $Element.VariablePath.DriveName -in 'env', 'variable'
    }
    if ($Element -is [System.Management.Automation.Language.CommandParameterAst]) {
        return ($null -eq $Element.Argument) -or (& $IsPlain $Element.Argument)
    }
    if ($Element -is [System.Management.Automation.Language.ExpandableStringExpressionAst]) {
        foreach ($Nested in $Element.NestedExpressions) {
            if ($Nested -isnot [System.Management.Automation.Language.VariableExpressionAst] -or
                -not (& $IsPlain $Nested)) {
                return $false
            }
        }
        return $true
    }
    if ($Element -is [System.Management.Automation.Language.ArrayLiteralAst]) {
        foreach ($Nested in $Element.Elements) {
            if (-not (& $IsPlain $Nested)) {
                return $false
            }
        }
        return $true
    }
    return $false
}

{
    param(
        $WordToComplete,
        $CommandAst,
        $CursorPosition
    )
    # No debug work without a log: its lines are not even made.
    $Debug = [bool]$env:BASH_COMP_DEBUG_FILE

    # The words typed so far, up to the cursor. The cursor counts from the
    # start of the whole input, where other code may stand before velk.
    $Command = $CommandAst.CommandElements -join ' '
    $Cut = $CursorPosition - $CommandAst.Extent.StartOffset
    if ($Command.Length -gt $Cut) {
        $Command = $Command.Substring(0, $Cut)
    }
    # The words that may be evaluated as they stand; the others quoted, with
    # the same cut.
    # (Text without any character of the constructs above is bare words
    # alone: a long line is then not walked element by element.)
    $Plain = $Command -notmatch '[$(){}@,*?[\]''"`]'
    if (-not $Plain) {
        $Plain = $true
        foreach ($Element in $CommandAst.CommandElements) {
            if (-not (& $IsPlain $Element)) {
                $Plain = $false
                break
            }
        }
    }
    if (-not $Plain) {
        $Pieces = [System.Collections.Generic.List[string]]::new()
        $Start = 0
        foreach ($Element in $CommandAst.CommandElements) {
            $Text = "$Element"
            if ($Start -ge $Command.Length -and $Pieces.Count -gt 0) {
                break
            }
            if ($Start + $Text.Length -gt $Command.Length) {
                $Text = $Text.Substring(0, [Math]::Max(0, $Command.Length - $Start))
            }
            $Start += $Text.Length + 1
            if (-not (& $IsPlain $Element)) {
                $Text = "'" + $Text.Replace("'", "''") + "'"
            }
            $Pieces.Add($Text)
        }
        $Command = $Pieces -join ' '
    }
    if ($Debug) {
        __@PROGRAM@_debug ""
        __@PROGRAM@_debug "--- completing [$Command] at $CursorPosition, word [$WordToComplete]"
    }

    # The program word as typed (so that aliases keep working), then the
    # request command, then everything after the program word.
    $Program, $Arguments = $Command.Split(' ', 2)
    $Request = "$Program @REQUEST@ $Arguments"

    # With the cursor inside a word, only its part before the cursor counts.
    if ($WordToComplete -ne '') {
        $WordToComplete = "$Arguments".Split(' ')[-1]
    }
    if ($Debug) { __@PROGRAM@_debug "The word before the cursor: [$WordToComplete]" }

    # PowerShell replaces the whole --flag=value word, but the program
    # completes only the value: keep the flag part to put back in front.
    $Flag = $null
    if ($WordToComplete.StartsWith('--') -and $WordToComplete.Contains('=')) {
        $Flag, $WordToComplete = $WordToComplete.Split('=', 2)
        if ($Debug) { __@PROGRAM@_debug "A value of $Flag, so the word is: [$WordToComplete]" }
    }

    if ($WordToComplete -eq '' -and $null -eq $Flag) {
        # The cursor stands after a space: ask for an empty word. How an empty
        # argument reaches a native program depends on the version and on the
        # argument passing mode: the legacy way drops a plain "". The mode is
        # the session's, as that is where the request runs (see below).
        $Version = $PSVersionTable.PSVersion
        if ($Version -lt [version]'7.2.0' -or
            ($Version -lt [version]'7.3.0' -and
             -not [ExperimentalFeature]::IsEnabled('PSNativeCommandArgumentPassing')) -or
            (($Version -ge [version]'7.3.0' -or
              [ExperimentalFeature]::IsEnabled('PSNativeCommandArgumentPassing')) -and
             $global:PSNativeCommandArgumentPassing -eq 'Legacy')) {
            $Request += ' `"`"'
        } else {
            $Request += ' ""'
        }
    }
    if ($Debug) { __@PROGRAM@_debug "Calling $Request" }

    # Active help cannot be shown here; turn it off for this one call only.
    # Running the program also sets the session's last exit code, which the
    # user did not ask for: keep that too.
    $SavedActiveHelp = $env:@ACTIVE_HELP_VAR@
    $HadExitCode = Test-Path -LiteralPath 'variable:global:LASTEXITCODE'
    $SavedExitCode = if ($HadExitCode) { $global:LASTEXITCODE }
    $env:@ACTIVE_HELP_VAR@ = 0
    $Out = @()
    try {
        # Standard error is captured too, so that it is not shown, and
        # goes to the debug log. Given no input of its own, the program
        # would share the terminal, and keys typed meanwhile would echo.
        # The request runs in an empty module's scope, whose parent is the
        # session's global one: a variable in the typed line is the user's,
        # never one of this block's own.
        foreach ($Item in & $RequestScope { Invoke-Expression -Command $args[0] } "@() | $Request 2>&1") {
            if ($Item -is [System.Management.Automation.ErrorRecord]) {
                if ($Debug) { __@PROGRAM@_debug "Standard error: $Item" }
            } else {
                $Out += "$Item"
            }
        }
    } catch {
        if ($Debug) { __@PROGRAM@_debug "The request failed: $_" }
        return
    } finally {
        # ($null removes it again.)
        $env:@ACTIVE_HELP_VAR@ = $SavedActiveHelp
        if ($HadExitCode) {
            $global:LASTEXITCODE = $SavedExitCode
        } else {
            Remove-Variable -Scope Global -Name LASTEXITCODE -ErrorAction Ignore
        }
    }

    # The last line is the directive: ":" and a number. What follows the
    # colons is 0 when it is no number, or too large for one.
    $Directive = 0
    if ($Out.Count -gt 0) {
        $DirectiveLine = $Out[-1]
        $Number = $DirectiveLine.TrimStart(':')
        if ($Number -match '^[0-9]+$') {
            $Directive = $Number -as [int]
            if ($null -eq $Directive) {
                $Directive = 0
            }
        }
        $Out = @($Out -ne $DirectiveLine)
    }
    if ($Debug) { __@PROGRAM@_debug "Directive: $Directive" }
    if ($Debug) { __@PROGRAM@_debug "Candidates: $($Out -join ' | ')" }

    if (($Directive -band 1) -ne 0) {
        if ($Debug) { __@PROGRAM@_debug "The program failed: nothing to offer" }
        return
    }

    # Always an array, even of none: strict mode has no Count on $null.
    $Values = @(foreach ($Line in $Out) {
        # Active-help messages are off for the request; should a program
        # send one all the same, it is no value to insert.
        if ($Line -eq '' -or $Line.StartsWith('_activeHelp_ ')) {
            continue
        }
        $Name, $Description = $Line.Split("`t", 2)
        # A tool tip must not be empty.
        if (-not $Description) {
            $Description = ' '
        }
        # Hash tables, as constrained sessions allow no custom objects.
        @{ Name = "$Name"; Description = "$Description" }
    })

    $Space = ' '
    if (($Directive -band 2) -ne 0) {
        if ($Debug) { __@PROGRAM@_debug "No space after the value" }
        $Space = ''
    }

    if (($Directive -band 8) -ne 0 -or ($Directive -band 16) -ne 0) {
        # File-extension filters and directory-only completion are not
        # available here; PowerShell completes paths of its own.
        if ($Debug) { __@PROGRAM@_debug "File filters are left to PowerShell's own path completion" }
        return
    }

    $Values = @(foreach ($Value in $Values) {
        if ($Value.Name.StartsWith($WordToComplete, [StringComparison]::OrdinalIgnoreCase)) {
            if ($null -ne $Flag) {
                $Value.Name = $Flag + '=' + $Value.Name
            }
            $Value
        }
    })

    # The column for the descriptions, when several values are listed.
    $Longest = 0
    foreach ($Value in $Values) {
        if ($Longest -lt $Value.Name.Length) {
            $Longest = $Value.Name.Length
        }
    }

    if (($Directive -band 32) -eq 0 -and $Values.Count -gt 1) {
        $Values = @($Values | Sort-Object -Property { $_.Name })
    }

    if (($Directive -band 4) -ne 0 -and $Values.Count -eq 0) {
        # A lone empty string keeps PowerShell from completing paths.
        if ($Debug) { __@PROGRAM@_debug "Nothing fits, and no file names either" }
        return ''
    }

    $FullLanguage = $ExecutionContext.SessionState.LanguageMode -eq 'FullLanguage'
    $Mode = 'TabCompleteNext'
    if (Get-Command -Name Get-PSReadLineKeyHandler -ErrorAction Ignore) {
        # Asked for Tab alone: the whole list takes most of a press.
        try {
            $TabHandler = Get-PSReadLineKeyHandler -Chord Tab -ErrorAction Stop | Select-Object -First 1
        } catch {
            $TabHandler = Get-PSReadLineKeyHandler | Where-Object { $_.Key -eq 'Tab' } | Select-Object -First 1
        }
        if ($TabHandler) {
            $Mode = $TabHandler.Function
        }
    }
    if ($Debug) { __@PROGRAM@_debug "Tab is bound to $Mode" }

    foreach ($Value in $Values) {
        $Listed = $Value.Name
        # (Through the filter only when there is something to escape.)
        $Escaped = $Value.Name
        if ($Escaped -match '[\s#@$;,''{}()"`|<>&]') {
            $Escaped = $Escaped | __@PROGRAM@_escapeStringWithSpecialChars
        }
        switch ($Mode) {
            'Complete' {
                # Like bash: one value is inserted whole; of several, their
                # common prefix is inserted and they are listed in a column
                # with their descriptions.
                $Text = "$Escaped"
                if ($Values.Count -eq 1) {
                    $Text += $Space
                } else {
                    $Listed = $Value.Name.PadRight($Longest)
                    if ($Value.Description -ne ' ') {
                        $Listed += "  ($($Value.Description))"
                    }
                    # With only one text to give, it has to be the listed one.
                    if (-not $FullLanguage) {
                        $Text = $Listed
                    }
                }
            }
            'MenuComplete' {
                # The menu shows the name and the description as tool tip.
                $Text = "$Escaped$Space"
            }
            default {
                # Cycling through the values: no space, the next Tab moves on.
                $Text = "$Escaped"
            }
        }
        if ($FullLanguage) {
            [System.Management.Automation.CompletionResult]::new(
                $Text, $Listed, 'ParameterValue', $Value.Description)
        } else {
            $Text
        }
    }
}
}

Register-ArgumentCompleter -Native -CommandName '@PROGRAM@' -ScriptBlock ${__@IDENT@CompleterBlock}
