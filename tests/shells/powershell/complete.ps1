# Runs the shared completion scenarios through the completion script at
# function level, with TabExpansion2, and prints what PowerShell would offer
# for each case named in the expected-results file, in that file's format.
#
#   pwsh -NoProfile -NonInteractive -File complete.ps1 <scenarios.tsv>
#       <expected.txt> <script> <stand-in dir> <fixture dir> [-Strict]
#
# The stand-in directory holds the stand-in as "velk" and is first on PATH;
# the fixture directory is the working directory of every case. -Strict runs
# everything, the completer included, under Set-StrictMode -Version Latest.
# This script runs no native program of its own, and the completer leaves
# LASTEXITCODE as it found it: every case meets a session without one.
param(
    [string]$Scenarios,
    [string]$Expected,
    [string]$Script,
    [string]$StandIn,
    [string]$Fixture,
    [switch]$Strict
)
$ErrorActionPreference = 'Stop'
if ($Strict) {
    Set-StrictMode -Version Latest
}
$Scenarios, $Expected, $Script, $StandIn, $Fixture =
    ($Scenarios, $Expected, $Script, $StandIn, $Fixture | Resolve-Path).Path

# \t, \n and \\ inside a field of the scenario table.
function Expand-Field([string]$Text) {
    $Text -replace '\\(.)', {
        $Escape = $_
        switch -CaseSensitive ($Escape.Groups[1].Value) {
            't' { "`t" }
            'n' { "`n" }
            '\' { '\' }
            # Any other backslash is the field's own text (a request's quoting).
            default { $Escape.Value }
        }
    }
}

# Brackets show leading and trailing spaces; control characters are spelt out.
function Show([string]$Text) {
    '[' + ($Text -replace "`t", '\t' -replace "`n", '\n') + ']'
}

$Table = [ordered]@{}
foreach ($Line in Get-Content -LiteralPath $Scenarios) {
    if ($Line -eq '' -or $Line.StartsWith('#')) {
        continue
    }
    $Name, $Typed, $Answer, $Request = $Line.Split("`t")
    $Table[$Name] = @{
        Typed = Expand-Field $Typed
        Answer = Expand-Field $Answer
        Request = Expand-Field $Request
    }
}

Get-Content -Raw -LiteralPath $Script | Invoke-Expression
Set-Location -LiteralPath $Fixture
$Log = Join-Path $StandIn 'log'
$Ran = @{}

foreach ($Header in Get-Content -LiteralPath $Expected) {
    if ($Header -notmatch '^== (\S+) (\S+)$') {
        continue
    }
    $Name, $Mode = $Matches[1], $Matches[2]
    $Case = $Table[$Name]
    "== $Name $Mode"
    if ($null -eq $Case) {
        "no such scenario"
        continue
    }
    $Ran[$Name] = $true
    Set-PSReadLineKeyHandler -Key Tab -Function $Mode
    # Byte for byte, without a newline of PowerShell's own.
    [System.IO.File]::WriteAllText((Join-Path $StandIn 'answer'), $Case.Answer)
    [System.IO.File]::WriteAllText($Log, '')

    try {
        $Result = TabExpansion2 -inputScript $Case.Typed -cursorColumn $Case.Typed.Length
    } catch {
        $Inner = $_.Exception.InnerException
        $Result = $null
        "throws: $($Inner.GetType().Name) $($Inner.ParamName)"
    }

    $Requests = @(Get-Content -LiteralPath $Log)
    if ($Requests.Count -eq 1 -and $Requests[0] -eq $Case.Request) {
        "request: as shared"
    } else {
        foreach ($Request in $Requests) {
            "request: $Request"
        }
    }
    # Nothing typed on the line runs (scenario command-substitution).
    if (Test-Path -LiteralPath (Join-Path $Fixture 'ran-on-tab')) {
        "ran: a command typed on the line"
        Remove-Item -LiteralPath (Join-Path $Fixture 'ran-on-tab')
    }
    if ($null -ne $Result) {
        "replace: $($Result.ReplacementIndex) $($Result.ReplacementLength)"
        foreach ($Match in $Result.CompletionMatches) {
            $Tip = $Match.ToolTip.Replace($Fixture, '<fixture>')
            "$(Show $Match.CompletionText) $(Show $Match.ListItemText) $($Match.ResultType) $(Show $Tip)"
        }
    }
}

foreach ($Name in $Table.Keys) {
    if (-not $Ran[$Name]) {
        "== $Name has no expected result"
    }
}
