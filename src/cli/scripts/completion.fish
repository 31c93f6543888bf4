# fish completion for @HEADER_NAME@ -*- shell-script -*-

