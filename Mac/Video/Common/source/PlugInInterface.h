#pragma once

// The face the plug-in shows to the camera service: the factory and the
// interface table whose entries forward to the objects in the store.

#include <CoreMediaIO/CMIOHardwarePlugIn.h>

// The address of the static pointer to the interface table.
CMIOHardwarePlugInRef PlugInRef();

extern "C" __attribute__((visibility("default"))) void *PlugInMain(CFAllocatorRef allocator, CFUUIDRef requestedTypeUUID);
