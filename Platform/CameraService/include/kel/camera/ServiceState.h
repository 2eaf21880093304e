#pragma once

// The camera service's side of the stand-in frameworks: what the plug-ins
// told it through CMIOObjectCreate, CMIOObjectsPublishedAndDied and their
// stream clocks. Used by the stand-in host, never by plug-ins.

#include <CoreMediaIO/CMIOHardwarePlugIn.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kel::camera {

struct ObjectRecord {
	CMIOObjectID id;
	CMIOObjectID owner;
	CMIOClassID classId;
	CMIOHardwarePlugInRef plugIn;
	bool published;
	bool dead;
};

// A fresh object ID, as the service gives one to each plug-in it loads.
CF_EXPORT CMIOObjectID newObjectId();

// Every object that plugIn created, in creation order.
CF_EXPORT std::vector<ObjectRecord> objectsOf(CMIOHardwarePlugInRef plugIn);

// Makes the next CMIOObjectCreate (or CMIOObjectsPublishedAndDied) call of
// any plug-in fail with status, once. 0 clears it.
CF_EXPORT void failNextObjectCreate(OSStatus status);
CF_EXPORT void failNextPublish(OSStatus status);

// Bytes added to every row of the pixel buffers made from now on, before
// the rows are aligned: with padding, a plane's bytes-per-row is larger than
// its width, as a real service may make it. 0 (the default) keeps rows as
// wide as the picture.
CF_EXPORT void setPixelRowPadding(size_t bytes);
CF_EXPORT size_t pixelRowPadding();

// Whether every new pixel buffer is first filled with a marker pattern, so
// that whatever a plug-in leaves unwritten shows as no picture (the
// default). Filling costs about as much as writing the frame; a benchmark
// of the plug-in's own work turns it off, as a real service does not fill.
CF_EXPORT void setMarkNewPixelBuffers(bool mark);
CF_EXPORT bool markNewPixelBuffers();

struct ClockState {
	uint64_t events;
	CMTime lastEventTime;
	uint64_t lastHostTime;
	bool lastResynchronize;
};

// What the plug-in posted to a stream clock; all zero for anything else.
CF_EXPORT ClockState clockState(CFTypeRef clock);

} // namespace kel::camera
