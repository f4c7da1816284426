* A .copy or .include name that is a substitution symbol is read from the
* symbol's string, quoted or not; the directive lists its substituted form.
        .sslist
        .asg    defs.inc, F
        .copy   F
        .asg    """defs.inc""", Q
        .include Q              ; quoted in the string
        .asg    F, G
        .copy   G
        .asg    N, N
        .copy   N
        .end
