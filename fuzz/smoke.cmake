# One deterministic smoke run of a fuzz target, as ctest runs it: replays the checked-in corpus, then tries a
# fixed number of inputs mutated with a fixed seed. The scratch corpus (where libFuzzer writes the inputs it
# keeps) is emptied first, so every run starts from the same corpus and makes the same inputs.
#   cmake -DFUZZER=<exe> -DCORPUS=<dir> -DSCRATCH=<dir> -DARTIFACTS=<prefix> -DRUNS=<n> -DSEED=<n>
#         -DSECONDS=<limit> [-DDICT=<file>] [-DMAXLEN=<bytes>] -P smoke.cmake
file(REMOVE_RECURSE "${SCRATCH}")
file(MAKE_DIRECTORY "${SCRATCH}")
# An input may take Poppler, under the sanitizers and on a slow machine, a minute or more of work that ends (a form
# that draws itself, each time reading its font's map again): the program itself stops such a read at its budget
# of work, which the fuzz targets leave off so that the sanitizers see Poppler's work. Only an input that runs on
# past that counts as hanging.
set(options -seed=${SEED} -runs=${RUNS} -max_total_time=${SECONDS} -timeout=120 -rss_limit_mb=2048
    -print_final_stats=1 -artifact_prefix=${ARTIFACTS})
if(DICT)
    list(APPEND options -dict=${DICT})
endif()
if(MAXLEN)
    list(APPEND options -max_len=${MAXLEN} -len_control=0)
endif()
execute_process(COMMAND "${FUZZER}" ${options} "${SCRATCH}" "${CORPUS}" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${FUZZER} failed (${result}); the input is under ${ARTIFACTS}*")
endif()
