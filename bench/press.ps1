# One pwsh with velk's script loaded, Tab presses on "velk ins" through
# TabExpansion2 as PSReadLine makes them, alternating with the same press
# on a minimal native completer that runs the same request; prints the
# median time of one press in microseconds, then that of the other.
#
# usage: pwsh -NoLogo -NoProfile -File press.ps1 PRESSES SCRIPT
#   (velk on PATH). SCRIPT is velk's PowerShell script.
param([int]$Presses, [string]$Script)
$ErrorActionPreference = 'Stop'
Import-Module PSReadLine -ErrorAction SilentlyContinue
. $Script

# The floor: the request and its candidates, nothing else. It runs velk
# under another name, so that each command has a completer of its own.
$Velk = (Get-Command -Name velk -CommandType Application).Source
Register-ArgumentCompleter -Native -CommandName velk-floor -ScriptBlock {
    param($WordToComplete, $CommandAst, $CursorPosition)
    $env:VELK_ACTIVE_HELP = 0
    $Out = @(& $Velk __complete @($CommandAst.CommandElements | Select-Object -Skip 1 | ForEach-Object { "$_" }) 2>$null)
    $env:VELK_ACTIVE_HELP = $null
    foreach ($Line in $Out[0..($Out.Count - 2)]) {
        $Name, $Description = $Line.Split("`t", 2)
        [System.Management.Automation.CompletionResult]::new($Name, $Name, 'ParameterValue', "$Description ")
    }
}.GetNewClosure()

function Press([string]$Line) {
    $Start = [Diagnostics.Stopwatch]::GetTimestamp()
    $Result = TabExpansion2 -inputScript $Line -cursorColumn $Line.Length
    $End = [Diagnostics.Stopwatch]::GetTimestamp()
    if ($Result.CompletionMatches.Count -ne 1 -or $Result.CompletionMatches[0].CompletionText -notlike 'install*') {
        throw "$Line completes to: $($Result.CompletionMatches.CompletionText -join ' ')"
    }
    ($End - $Start) * 1000000 / [Diagnostics.Stopwatch]::Frequency
}

# Once each first: what either loads once is loaded.
$null = Press 'velk ins'
$null = Press 'velk-floor ins'
$VelkTimes = [Collections.Generic.List[double]]::new()
$FloorTimes = [Collections.Generic.List[double]]::new()
for ($i = 0; $i -lt $Presses; $i++) {
    $VelkTimes.Add((Press 'velk ins'))
    $FloorTimes.Add((Press 'velk-floor ins'))
}
foreach ($Times in $VelkTimes, $FloorTimes) {
    $Sorted = @($Times | Sort-Object)
    [int]$Sorted[[int][Math]::Floor(($Sorted.Count - 1) / 2)]
}
