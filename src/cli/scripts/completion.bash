# bash completion V2 for @HEADER_NAME@ -*- shell-script -*-
