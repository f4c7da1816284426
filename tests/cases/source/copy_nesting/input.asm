 .copy "first.inc"
 .copy second.inc ; unquoted
 bad_in_main
 .include first.inc
 .copy missing.inc
 .copy ""
