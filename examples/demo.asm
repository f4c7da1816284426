* tavasm demonstration source: labels, options, user messages and a
* copy file. Assemble it with "make demo".
        .option x
START:
        .copy   "demo_defs.inc"
LOOP
        .mmsg   "assembling the demonstration"
        .wmsg   "this line shows a user warning"
done    .end
