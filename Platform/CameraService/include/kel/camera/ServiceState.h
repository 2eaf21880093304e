#pragma once

// The camera service's side of the stand-in frameworks: what the plug-ins
// told it through CMIOObjectCreate, CMIOObjectsPublishedAndDied and their
// stream clocks. Used by the stand-in host, never by plug-ins.

#include <CoreMediaIO/CMIOHardwarePlugIn.h>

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

struct ClockState {
	uint64_t events;
	CMTime lastEventTime;
	uint64_t lastHostTime;
	bool lastResynchronize;
};

// What the plug-in posted to a stream clock; all zero for anything else.
CF_EXPORT ClockState clockState(CFTypeRef clock);

} // namespace kel::camera
