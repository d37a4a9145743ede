# quellomark.exe under wine: every command runs; the pictures, which need cairo, say in one line
# that this build draws none. The command finds quellomark.p beside it (../plugin/ as built).
set(qm_win_check "${CMAKE_CURRENT_SOURCE_DIR}/run_windows_command.cmake")
set(qm_win_demo "${PROJECT_SOURCE_DIR}/examples/demo_arm.json")

# qm_windows_command(<name> ARGS <args...> [CHECKS <-Dvar=value...>])
function(qm_windows_command name)
    cmake_parse_arguments(ARG "" "" "ARGS;CHECKS" ${ARGN})
    # The lists travel to the script joined with "|", which no argument here holds.
    string(JOIN "|" args ${ARG_ARGS})
    add_test(NAME qm_windows_command_${name}
        COMMAND "${CMAKE_COMMAND}" "-DEMULATOR=${CMAKE_CROSSCOMPILING_EMULATOR}"
                "-DPROGRAM=$<TARGET_FILE:quellomark>"
                "-DFOLDER=${CMAKE_CURRENT_BINARY_DIR}/windows_command/${name}"
                "-DARGS=${args}" ${ARG_CHECKS} -P "${qm_win_check}")
endfunction()

# The same bytes as the native command's checked-in run.
qm_windows_command(run_json_to_standard_output
    ARGS run "${qm_win_demo}" --from 0 --to 0.1 --track Hand --json -
    CHECKS "-DSTDOUT_FILE=${CMAKE_CURRENT_SOURCE_DIR}/golden/run_demo_arm_first_frames.json")
qm_windows_command(run_table
    ARGS run "${qm_win_demo}" --to 0.1 --json run.json --save baked.json
    CHECKS "-DMADE=run.json|baked.json" "-DSTDERR_REGEX=wrote run.json\nwrote baked.json\n$")
# Windows' C library does not rename over a file; the command's outputs replace one all the same.
qm_windows_command(run_replaces_its_output
    ARGS run "${qm_win_demo}" --to 0.1 --json run.json
    CHECKS "-DEXISTING=run.json" "-DSTDOUT_REGEX=^$")
qm_windows_command(demo_without_pictures
    ARGS demo --out out
    CHECKS "-DMADE=out/demo_arm_baked.json" "-DNOT_MADE=out/poses.png"
           "-DSTDOUT_REGEX=\nno pictures: this build of quellomark draws no pictures \\(it has no cairo\\)\n91 frames")
qm_windows_command(apply
    ARGS apply "${qm_win_demo}" --item Shoulder --save applied.json
    CHECKS "-DMADE=applied.json" "-DSTDOUT_REGEX=chain +\"Shoulder\" > \"UpperArm\" > \"Forearm\" > \"Hand\" \\(complete\\)")
qm_windows_command(options
    ARGS options "${qm_win_demo}" --item Shoulder "type:Max Stretch(0-1.0):0.25" ok --save tuned.json
    CHECKS "-DMADE=tuned.json" "-DSTDOUT_REGEX=0\\.25")
qm_windows_command(options_picture
    ARGS options "${qm_win_demo}" --item Shoulder ok --png panel.png
    CHECKS -DSTATUS=1 "-DNOT_MADE=panel.png" "-DSTDERR_REGEX=^quellomark: error: [^\n]*pictures[^\n]*\n$")
qm_windows_command(curve_numbers
    ARGS curve --len0 2 --csv curve.csv
    CHECKS "-DMADE=curve.csv" "-DSTDOUT_REGEX=capped beyond +4\\.2042"
           "-DNOT_MADE=stretch_curve.png")
qm_windows_command(curve_picture
    ARGS curve
    CHECKS -DSTATUS=1 "-DNOT_MADE=stretch_curve.png"
           "-DSTDERR_REGEX=^quellomark: error: this build of quellomark draws no pictures \\(it has no cairo\\); --csv FILE writes the curve's numbers\n$")
qm_windows_command(info
    ARGS info "$<TARGET_FILE:quellomark_module>"
    CHECKS "-DSTDOUT_REGEX=servers +2\n.*ItemMotionHandler +\"Quellomark\".*ItemMotionInterface +\"Quellomark\"")
qm_windows_command(check
    ARGS check "${qm_win_demo}" --json check.json
    # The demonstration arm goes beyond the cap on purpose, which check reports.
    CHECKS -DSTATUS=1 "-DMADE=check.json")
qm_windows_command(check_picture
    ARGS check "${qm_win_demo}" --png check.png
    CHECKS -DSTATUS=1 "-DNOT_MADE=check.png"
           "-DSTDERR_REGEX=^quellomark: error: this build of quellomark draws no pictures \\(it has no cairo\\)\n$")
qm_windows_command(run_pictures
    ARGS run "${qm_win_demo}" --to 0.1 --pictures pictures
    CHECKS -DSTATUS=1 "-DNOT_MADE=pictures" "-DSTDERR_REGEX=^quellomark: error: [^\n]*pictures[^\n]*\n$")

# Names beyond the ANSI code page, which Windows takes in UTF-16: a scene in such a folder, its
# outputs (one replacing a file), a made folder, a loaded plug-in file, and the names in the
# command's lines as the same UTF-8 bytes.
set(qm_win_name "ščéné 💪")
qm_windows_command(unicode_run
    ARGS run "${qm_win_name}/${qm_win_name}.json" --to 0.1 --json "ü💪.json" --save "${qm_win_name}/bäked 💪.json"
    CHECKS "-DCOPIES=${qm_win_demo}|${qm_win_name}/${qm_win_name}.json" "-DEXISTING=ü💪.json"
           "-DMADE=${qm_win_name}/bäked 💪.json"
           "-DSTDERR_REGEX=^wrote ü💪\\.json\nwrote ${qm_win_name}/bäked 💪\\.json\n$")
# The command makes the output folder, not the folders above it.
qm_windows_command(unicode_demo_folder
    ARGS demo --out "dëmo ${qm_win_name}"
    CHECKS "-DMADE=dëmo ${qm_win_name}/demo_arm_baked.json")
qm_windows_command(unicode_plugin
    ARGS apply "${qm_win_demo}" --plugin "plüg 💪/quellomark 💪.p" --item Shoulder
    CHECKS "-DCOPIES=$<TARGET_FILE:quellomark_module>|plüg 💪/quellomark 💪.p"
           "-DSTDOUT_REGEX=chain +\"Shoulder\" > \"UpperArm\" > \"Forearm\" > \"Hand\" \\(complete\\)")
qm_windows_command(unicode_error
    ARGS run "${qm_win_name}/ü💪.json"
    CHECKS -DSTATUS=1 "-DSTDERR_REGEX=^quellomark: error: scene file ${qm_win_name}/ü💪\\.json does not exist\n$")
