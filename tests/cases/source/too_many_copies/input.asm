 .copy c1.inc
 .end
