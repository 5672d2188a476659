#pragma once

#include "Vst3.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vell::host
{

// The COM plumbing of the host's own objects. They are owned by the host, which outlives every
// use the module makes of them, so the reference count is kept for the module's sake only.
template <typename Interface>
class HostObject : public Interface
{
public:
    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** object) override
    {
        if (Steinberg::FUnknownPrivate::iidEqual (iid, Steinberg::FUnknown::iid)
            || Steinberg::FUnknownPrivate::iidEqual (iid, Interface::iid))
        {
            addRef();
            *object = static_cast<Interface*> (this);
            return Steinberg::kResultOk;
        }
        *object = nullptr;
        return Steinberg::kNoInterface;
    }

    Steinberg::uint32 PLUGIN_API addRef() override { return ++references; }
    Steinberg::uint32 PLUGIN_API release() override { return --references; }

private:
    Steinberg::uint32 references = 1;
};

// What the module learns about its host: a name, and no object creation.
class HostApplication : public HostObject<Steinberg::Vst::IHostApplication>
{
public:
    Steinberg::tresult PLUGIN_API getName (Steinberg::Vst::String128 name) override;
    Steinberg::tresult PLUGIN_API createInstance (Steinberg::TUID, Steinberg::TUID, void** object) override;
};

// A growable byte stream, as hosts hand to getState and setState.
class MemoryStream : public HostObject<Steinberg::IBStream>
{
public:
    MemoryStream() = default;
    explicit MemoryStream (std::vector<std::uint8_t> initialBytes) : bytes (std::move (initialBytes)) {}

    const std::vector<std::uint8_t>& data() const noexcept { return bytes; }

    Steinberg::tresult PLUGIN_API read (void* buffer, Steinberg::int32 numBytes, Steinberg::int32* numBytesRead) override;
    Steinberg::tresult PLUGIN_API write (void* buffer, Steinberg::int32 numBytes, Steinberg::int32* numBytesWritten) override;
    Steinberg::tresult PLUGIN_API seek (Steinberg::int64 position, Steinberg::int32 mode, Steinberg::int64* result) override;
    Steinberg::tresult PLUGIN_API tell (Steinberg::int64* position) override;

private:
    std::vector<std::uint8_t> bytes;
    std::size_t position = 0;
};

// The points of one parameter within one block.
class ParameterQueue : public HostObject<Steinberg::Vst::IParamValueQueue>
{
public:
    explicit ParameterQueue (Steinberg::Vst::ParamID id) : id (id) {}

    Steinberg::Vst::ParamID PLUGIN_API getParameterId() override { return id; }
    Steinberg::int32 PLUGIN_API getPointCount() override { return (Steinberg::int32) points.size(); }
    Steinberg::tresult PLUGIN_API getPoint (Steinberg::int32 index, Steinberg::int32& sampleOffset,
                                            Steinberg::Vst::ParamValue& value) override;
    Steinberg::tresult PLUGIN_API addPoint (Steinberg::int32 sampleOffset, Steinberg::Vst::ParamValue value,
                                            Steinberg::int32& index) override;

private:
    Steinberg::Vst::ParamID id;
    std::vector<std::pair<Steinberg::int32, Steinberg::Vst::ParamValue>> points;
};

// The parameter changes a host passes with one block: automation, or a user's edit.
class ParameterChanges : public HostObject<Steinberg::Vst::IParameterChanges>
{
public:
    // Sets the parameter to a normalised value from the block's first sample on.
    void setAtStart (Steinberg::Vst::ParamID id, double normalisedValue);
    // Sets it from a sample offset inside the block on, as automation between block edges.
    void setAt (Steinberg::Vst::ParamID id, Steinberg::int32 sampleOffset, double normalisedValue);

    Steinberg::int32 PLUGIN_API getParameterCount() override { return (Steinberg::int32) queues.size(); }
    Steinberg::Vst::IParamValueQueue* PLUGIN_API getParameterData (Steinberg::int32 index) override;
    Steinberg::Vst::IParamValueQueue* PLUGIN_API addParameterData (const Steinberg::Vst::ParamID& id,
                                                                    Steinberg::int32& index) override;

private:
    std::vector<ParameterQueue> queues;
};

// VST3 strings are UTF-16; everything the module reports is ASCII.
std::string toAscii (const Steinberg::Vst::TChar* text);

} // namespace vell::host
