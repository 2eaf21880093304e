#pragma once

// Work the driver hands to the platform's global queue, and the one way it
// tells the host about changed properties.

#include "DriverState.h"

#include <chrono>
#include <functional>

// Runs work on the global queue after delay (0: as soon as possible).
// A failure to queue is logged and dropped, never thrown.
void deferToGlobalQueue(std::chrono::nanoseconds delay, std::function<void()> work) noexcept;

// PropertiesChanged on the host kept by Initialize, if any.
void notifyHost(AudioObjectID objectID, UInt32 count, const AudioObjectPropertyAddress *addresses) noexcept;

// Asks the host to change the device's nominal sample rate, from the global
// queue.
void requestSampleRateChange(Float64 sampleRate) noexcept;
