/*
 * Implements the objects the host side hands to a VST3 module: its name, an in-memory stream for
 * state, and the parameter changes of one block. ParameterChanges holds one ParameterQueue per
 * parameter, and a queue holds that parameter's points in the order they were added. The stream
 * keeps a single position that read, write and seek all move.
 */
#include "HostObjects.h"

#include <algorithm>
#include <cstring>

namespace vell::host
{
using namespace Steinberg;

tresult PLUGIN_API HostApplication::getName (Vst::String128 name)
{
    const char* text = "TAVORN VST3 test host";
    std::size_t i = 0;
    // Stops at 127 characters because String128 has 128 places and the last is needed for the
    // terminator.
    for (; text[i] != 0 && i < 127; ++i)
        name[i] = (Vst::TChar) text[i];
    name[i] = 0;
    return kResultOk;
}

tresult PLUGIN_API HostApplication::createInstance (TUID, TUID, void** object)
{
    *object = nullptr;
    return kNoInterface;
}

tresult PLUGIN_API MemoryStream::read (void* buffer, int32 numBytes, int32* numBytesRead)
{
    // seek may leave the position beyond the end, and the min keeps this unsigned subtraction from
    // wrapping round: position 10 in 4 bytes gives 0 available. A short or empty read still
    // returns kResultOk, so the caller has to look at the count.
    const auto available = bytes.size() - std::min (position, bytes.size());
    const auto count = std::min<std::size_t> (available, (std::size_t) std::max (numBytes, 0));
    if (count > 0)
        std::memcpy (buffer, bytes.data() + position, count);
    position += count;
    if (numBytesRead != nullptr)
        *numBytesRead = (int32) count;
    return kResultOk;
}

tresult PLUGIN_API MemoryStream::write (void* buffer, int32 numBytes, int32* numBytesWritten)
{
    if (numBytes < 0)
        return kInvalidArgument;
    // Only ever grows the data. Writing in the middle overwrites without cutting off what follows,
    // and writing beyond the end fills the gap with zeros.
    if (position + (std::size_t) numBytes > bytes.size())
        bytes.resize (position + (std::size_t) numBytes);
    std::memcpy (bytes.data() + position, buffer, (std::size_t) numBytes);
    position += (std::size_t) numBytes;
    if (numBytesWritten != nullptr)
        *numBytesWritten = numBytes;
    return kResultOk;
}

tresult PLUGIN_API MemoryStream::seek (int64 offset, int32 mode, int64* result)
{
    int64 base = 0;
    if (mode == IBStream::kIBSeekCur)
        base = (int64) position;
    else if (mode == IBStream::kIBSeekEnd)
        base = (int64) bytes.size();
    else if (mode != IBStream::kIBSeekSet)
        return kInvalidArgument;

    // Only positions before the start are refused; those past the end are allowed, and read and
    // write cope with them.
    if (base + offset < 0)
        return kInvalidArgument;
    position = (std::size_t) (base + offset);
    if (result != nullptr)
        *result = (int64) position;
    return kResultOk;
}

tresult PLUGIN_API MemoryStream::tell (int64* result)
{
    if (result == nullptr)
        return kInvalidArgument;
    *result = (int64) position;
    return kResultOk;
}

tresult PLUGIN_API ParameterQueue::getPoint (int32 index, int32& sampleOffset, Vst::ParamValue& value)
{
    if (index < 0 || index >= (int32) points.size())
        return kInvalidArgument;
    sampleOffset = points[(std::size_t) index].first;
    value = points[(std::size_t) index].second;
    return kResultOk;
}

tresult PLUGIN_API ParameterQueue::addPoint (int32 sampleOffset, Vst::ParamValue value, int32& index)
{
    // Points are appended and not sorted, so callers must add them in rising offset order.
    index = (int32) points.size();
    points.emplace_back (sampleOffset, value);
    return kResultOk;
}

void ParameterChanges::setAtStart (Vst::ParamID id, double normalisedValue)
{
    setAt (id, 0, normalisedValue);
}

void ParameterChanges::setAt (Vst::ParamID id, int32 sampleOffset, double normalisedValue)
{
    int32 index = 0;
    // The queue pointer is used at once, before another parameter can be added. The index is only
    // there because both calls require one.
    addParameterData (id, index)->addPoint (sampleOffset, normalisedValue, index);
}

Vst::IParamValueQueue* PLUGIN_API ParameterChanges::getParameterData (int32 index)
{
    return index >= 0 && index < (int32) queues.size() ? &queues[(std::size_t) index] : nullptr;
}

Vst::IParamValueQueue* PLUGIN_API ParameterChanges::addParameterData (const Vst::ParamID& id, int32& index)
{
    for (std::size_t i = 0; i < queues.size(); ++i)
    {
        if (queues[i].getParameterId() == id)
        {
            index = (int32) i;
            return &queues[i];
        }
    }
    index = (int32) queues.size();
    // Growing the vector can move the queues, so pointers handed out earlier may no longer be
    // valid after a new parameter is added.
    return &queues.emplace_back (id);
}

std::string toAscii (const Vst::TChar* text)
{
    std::string result;
    // Works per UTF-16 unit, so a character stored as a surrogate pair becomes two question marks.
    for (; *text != 0; ++text)
        result += *text < 128 ? (char) *text : '?';
    return result;
}

} // namespace vell::host
