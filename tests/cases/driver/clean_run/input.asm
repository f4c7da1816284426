START
LOOP:
* a comment line
; another

   
 .end
AFTER the end is not read
