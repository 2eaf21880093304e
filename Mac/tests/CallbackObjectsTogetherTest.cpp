// The audio and the video plug-in each have a receiver of link messages
// named KELCallbackObject. Each lives in its own plug-in's namespace, so
// both can be in one program without one taking the other's place.

#include "KELCallbackObject.h"
#include "Provider/KELCallbackObject.h"

#include <KELCommunicator/Protocol.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

TEST(CallbackObjectsTogether, EachPlugInsReceiverHandlesOnlyItsOwnMessages)
{
	kelaudio::KELCallbackObject audio;
	kelvideo::KELCallbackObject video;
	KELCommunicator::CommunicatorCallback *receivers[] = { &audio, &video };

	const std::vector<uint8_t> samples = { 1, 2, 3, 4, 5, 6, 7, 8 };
	std::vector<uint8_t> audioBody = { 0, 0, 0, 0 };
	audioBody.insert(audioBody.end(), samples.begin(), samples.end());

	const std::vector<uint8_t> pixels(6, 0x22);
	KELCommunicator::protocol::KEL_IMAGE_INFO info{ 1280, 720, 9 };
	std::vector<uint8_t> imageBody(sizeof info);
	std::memcpy(imageBody.data(), &info, sizeof info);
	imageBody.insert(imageBody.end(), pixels.begin(), pixels.end());

	// Both kinds of body go to both receivers, as a receive loop would hand
	// them over: through the link library's interface.
	for (KELCommunicator::CommunicatorCallback *receiver : receivers) {
		receiver->AudioProc(audioBody);
		receiver->ImageProc(imageBody);
	}

	std::vector<uint8_t> played(samples.size() * 2, 0xee);
	audio.PopData(played.data(), int64_t(played.size()));
	std::vector<uint8_t> expected = samples;
	expected.resize(played.size(), 0);
	EXPECT_EQ(played, expected);

	ASSERT_TRUE(video.IsImageReady());
	EXPECT_EQ(video.GetLastImage(), pixels);
	EXPECT_EQ(video.LatestImage()->frame, 9);
}

} // namespace
