#!/usr/bin/env bash
# The hardening stage of CI, after the ordinary build and test run (which already includes the
# host-style validation, the real-time audit, the corpus replays and a short soak):
#
#   1. AddressSanitizer + UndefinedBehaviorSanitizer build of the DSP, plug-in, host, thread and
#      renderer tests and the fuzz targets, and a run of those tests;
#   2. a short bounded fuzzing run of each fuzz target on that build;
#   3. ThreadSanitizer build of the processor/editor thread test and of the hosted-editor test
#      (the built VST3 processing on one thread while its window opens and closes on another),
#      and their runs.
#
# Needs a display for the editor (test.sh runs it under xvfb-run). TAVORN_FUZZ_SECONDS sets the
# fuzzing time per target (default 45).
set -euo pipefail
cd "$(dirname "$0")/../.."

stage() { echo; echo "== $* ($(date +%T))"; }

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$PWD/tools/ci/lsan.supp:print_suppressions=0"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"

stage "AddressSanitizer + UndefinedBehaviorSanitizer build"
tools/ci/sanitizer-build.sh address tavorn_dsp_tests tavorn_plugin_tests tavorn_hosted_vst3_tests tavorn_host_tests \
    tavorn_processor_tests tavorn_thread_tests tavorn_renderer_tests tavorn_fuzz_state tavorn_fuzz_render_options \
    tavorn_fuzz_audio tavorn_fuzz_input_stream tavorn_fuzz_input_file

stage "AddressSanitizer + UndefinedBehaviorSanitizer tests"
for tests in tavorn_dsp_tests plugin/tavorn_plugin_tests plugin/tavorn_hosted_vst3_tests host/tavorn_host_tests \
             host/tavorn_processor_tests host/tavorn_thread_tests renderer/tavorn_renderer_tests; do
    echo "-- $tests"
    (cd build-asan/tests && "./$tests" --gtest_brief=1)
done

stage "Fuzzing"
tools/ci/fuzz.sh "${TAVORN_FUZZ_SECONDS:-45}"

stage "ThreadSanitizer build"
tools/ci/sanitizer-build.sh thread tavorn_thread_tests tavorn_host_tests

stage "ThreadSanitizer tests"
build-tsan/tests/host/tavorn_thread_tests --gtest_brief=1
build-tsan/tests/host/tavorn_host_tests --gtest_brief=1 --gtest_filter='HostValidation.EditorOpensAndClosesWhileAnotherThreadProcesses'

stage "hardening passed in $((SECONDS / 60)) min $((SECONDS % 60)) s"
