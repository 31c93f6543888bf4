# The floor of a fish Tab press on "velk ins": a minimal completion function
# that runs the same request as velk's script (the active-help variable, the
# tokens escaped, eval) and offers its candidates, nothing else. It completes
# velk-floor, a link to velk, so that each has rules of its own.
function __velk_floor_complete
    set -l args (commandline -opc)
    set -l token (commandline -ct)
    set -l results (eval VELK_ACTIVE_HELP=0 velk __complete (string escape -- $args[2..-1] $token) 2>/dev/null)
    printf '%s\n' $results[1..-2]
end
complete -c velk-floor -f -a '(__velk_floor_complete)'
