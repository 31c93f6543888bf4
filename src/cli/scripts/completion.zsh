#compdef @PROGRAM@
compdef _@PROGRAM@ @PROGRAM@

# zsh completion for @HEADER_NAME@ -*- shell-script -*-
