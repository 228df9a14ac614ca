/*
 * Passes each fuzzer input, as a QByteArray, to readMergeInput and ignores its count.
 */
#include "tests/fuzz/fuzz_merge_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    veranth::fuzzing::readMergeInput(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    return 0;
}
