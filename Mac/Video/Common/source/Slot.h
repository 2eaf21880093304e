#pragma once

// The constants that make one slot's build of the plug-in: the five builds
// differ only in these, fixed when each is built (slot.cpp).

#include <cstddef>
#include <cstdint>

struct Slot {
	int number;		// 1 to 5
	int index;		// k, the zero-based slot index
	int width;
	int height;
	const char *deviceName;
	const char *deviceUID;
	const char *modelUID;

	size_t lumaBytes() const { return size_t(width) * size_t(height); }
	size_t chromaBytes() const { return size_t(width) * size_t(height) / 2; }
};

const Slot &ThisSlot();
