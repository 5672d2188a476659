#pragma once

#include "TestAudioFiles.h"

#include <string>
#include <vector>

namespace vell::testing
{

// The files of make-reader-fixtures.py, which the build writes into the build folder, and what
// its manifest says each must read as. Tests read them and write nothing beside them.
struct ReaderFixture
{
    std::string name, path;
    enum class Expect
    {
        samples, // `oracle` holds them as float, interleaved
        refused, // `refusal`, {path} standing for the name the file was given as
        agrees   // no oracle: a path and a stream must only agree
    } expect;
    int channels = 0;
    double sampleRate = 0.0;
    std::vector<float> oracle;
    std::string refusal;

    std::string refusalFor (const std::string& givenAs) const;
};

const std::vector<ReaderFixture>& readerFixtures();
const ReaderFixture& readerFixture (const std::string& name);

} // namespace vell::testing
