// The bundle's exported entry points are NullAudio_Create (the driver) and
// the event log's TobrixLogger_Init and TobrixLogger_Write, which the
// version script leaves visible. This file makes sure the event log's entry
// points are linked into the bundle even though the driver calls only the
// writer.

#include <tobrix_logger/TobrixLogger.h>

extern "C" __attribute__((used, visibility("default"))) const void *const kelAudioExportedEntryPoints[] = {
	reinterpret_cast<const void *>(&TobrixLogger_Init),
	reinterpret_cast<const void *>(&TobrixLogger_Write),
};
