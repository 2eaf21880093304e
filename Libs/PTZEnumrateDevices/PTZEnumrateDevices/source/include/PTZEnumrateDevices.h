#pragma once

// Camera discovery on the local IPv4 network: one broadcast inquiry, the
// replies collected on a receive thread, and the listed cameras handed out as
// one compact JSON text:
//   {"COUNT":n,"ITEMS":[{"GATE":..,"IP":..,"MAC":..,"MASK":..,"MODEL":..,"NAME":..},...]}
// Every entry point holds one library mutex for its whole run and lets no
// exception out.

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum {
	ENUMRATE_DEVICES_SUCCESS = 0,
	ENUMRATE_DEVICES_NO_LENGTH = 1, // GetDeviceJson without a length pointer
	ENUMRATE_DEVICES_FAILURE = 3,
};

// Opens a new discovery socket and receive thread, replacing the held ones,
// and empties the JSON cache.
int32_t EnumrateDevices_Open(void);

// Clears the replies and broadcasts one inquiry; opens first when nothing
// working is held.
int32_t EnumrateDevices_Search(void);

// Two calls: with a null buffer it builds the JSON from the replies (when
// none is cached) and stores its length in *length; with a buffer of at least
// that length it copies the JSON (no terminating zero), stores the number of
// bytes copied in *length and empties the cache. A smaller buffer only gets
// the needed length. 1 when length is null; 3 when the JSON cannot be built
// (out of memory).
int32_t EnumrateDevices_GetDeviceJson(char *buffer, size_t *length);

#ifdef __cplusplus
}
#endif
