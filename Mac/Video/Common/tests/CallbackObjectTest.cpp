// The latest-frame hand-over of the video callback object.

#include "KELCallbackObject.h"

#include <KELCommunicator/Protocol.h>
#include <tobrix_logger/TobrixLogger.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

// Builds a body as ImageProc receives it: a KEL_IMAGE_INFO header for a 1280x720 frame, then
// pixels bytes all equal to value. imageBody(9, 4, 0x11) is that header followed by four 0x11
// bytes.
std::vector<uint8_t> imageBody(int64_t frame, size_t pixels, uint8_t value)
{
	KELCommunicator::protocol::KEL_IMAGE_INFO info{ 1280, 720, frame };
	std::vector<uint8_t> body(sizeof info + pixels, value);
	std::memcpy(body.data(), &info, sizeof info);
	return body;
}

TEST(CallbackObject, KeepsTheLatestImage)
{
	kelvideo::KELCallbackObject callback;
	EXPECT_FALSE(callback.IsImageReady());
	EXPECT_TRUE(callback.GetLastImage().empty());

	const std::vector<uint8_t> ten = { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9 };
	// PutImage takes bare pixels and a frame number, with no header.
	callback.PutImage(ten.data(), ten.size(), 7);
	EXPECT_TRUE(callback.IsImageReady());
	EXPECT_EQ(callback.GetLastImage(), ten);
	EXPECT_EQ(callback.LatestImage()->frame, 7);

	// A reset drops it; what a reader already holds stays whole.
	const auto earlier = callback.GetLastImage();
	const auto held = callback.LatestImage();
	callback.ResetImage();
	EXPECT_FALSE(callback.IsImageReady());
	EXPECT_TRUE(callback.GetLastImage().empty());
	EXPECT_EQ(earlier, ten);
	EXPECT_EQ(held->data, ten);

	// The image published last wins, whatever its number.
	callback.ImageProc(imageBody(9, 4, 0x11));
	callback.ImageProc(imageBody(8, 6, 0x22));
	// Only the bytes after the header are kept: six 0x22, with frame 8.
	EXPECT_EQ(callback.GetLastImage(), std::vector<uint8_t>(6, 0x22));
	EXPECT_EQ(callback.LatestImage()->frame, 8);
}

TEST(CallbackObject, ImageBodiesOfOddSizes)
{
	kelvideo::KELCallbackObject callback;
	// Just the 16-byte header: an empty image, and ready.
	callback.ImageProc(imageBody(3, 0, 0));
	EXPECT_TRUE(callback.IsImageReady());
	EXPECT_TRUE(callback.GetLastImage().empty());

	// Shorter than the header: ignored, nothing read past its end (an exact
	// heap block, so a sanitizer sees any overread).
	callback.ResetImage();
	// 0, 1 and 15 bytes are each shorter than the header, and none leaves an image.
	for (size_t size : { 0, 1, 15 }) {
		callback.ImageProc(std::vector<uint8_t>(size, 0xee));
		EXPECT_FALSE(callback.IsImageReady()) << size;
	}
	// Empty and one-byte notifications are only required to return.
	callback.NotificationProc({});
	callback.NotificationProc({ 5 });
}

TEST(CallbackObject, LogsNotificationsAndFrames)
{
	// The log file lives under KEL_TEST_TMP_ROOT and is removed first, so text from an earlier run
	// cannot match.
	const auto log = std::filesystem::path(std::getenv("KEL_TEST_TMP_ROOT")) / "callback.log";
	std::filesystem::remove(log);
	TobrixLogger_Init(0, log.c_str());
	kelvideo::KELCallbackObject callback;
	// The bytes 05 00 are expected to log as type 5.
	callback.NotificationProc({ 0x05, 0x00 });
	callback.ImageProc(imageBody(42, 8, 1));
	callback.GetLastImage();
	TobrixLogger_Init(2, nullptr);

	std::stringstream text;
	text << std::ifstream(log).rdbuf();
	EXPECT_NE(text.str().find("Notification Type = 5\n"), std::string::npos);
	EXPECT_NE(text.str().find("frame no = 42, width = 1280, height = 720\n"), std::string::npos);
	// The entry and exit markers that surround a logged call; the exit line names GetLastImage.
	EXPECT_NE(text.str().find(">>>>>>>>>>>>>>>>>>>>"), std::string::npos);
	EXPECT_NE(text.str().find("[func:GetLastImage]\t<<<<<<<<<<<<<<<<<<<<"), std::string::npos);
}

TEST(CallbackObject, ReadersNeverSeeAHalfWrittenImage)
{
	kelvideo::KELCallbackObject callback;
	std::atomic<bool> done{ false };
	std::atomic<int> torn{ 0 };
	std::vector<std::thread> threads;
	for (int writer = 0; writer < 2; ++writer)
		threads.emplace_back([&, writer] {
			for (int frame = 0; frame < 300; ++frame)
				callback.ImageProc(imageBody(frame, 64 * 1024, uint8_t(frame * 2 + writer)));
		});
	for (int reader = 0; reader < 2; ++reader)
		threads.emplace_back([&] {
			while (!done) {
				const auto image = callback.GetLastImage();
				for (uint8_t byte : image)
					if (byte != image.front()) {
						++torn;
						break;
					}
			}
		});
	// Writers are joined before done is set, so the readers keep checking until the last write.
	threads[0].join();
	threads[1].join();
	done = true;
	threads[2].join();
	threads[3].join();
	EXPECT_EQ(torn.load(), 0);
	// Every write is 64 KiB, so the last image is too.
	EXPECT_EQ(callback.GetLastImage().size(), 64u * 1024);
}

} // namespace
