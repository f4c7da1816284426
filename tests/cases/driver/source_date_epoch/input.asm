; SOURCE_DATE_EPOCH names the time of the object file and the listing.
START MOV #5,R4
 .word 1
 .end
