// The stand-in camera service is as strict as a real one: pixel buffers with
// padded rows and planes apart whose addresses hold only while locked, a
// frame checker that finds every kind of bad buffer, and property requests
// that catch a plug-in writing into a buffer too small.

#include <kel/camera/FrameChecker.h>
#include <kel/camera/HostFaults.h>
#include <kel/camera/PlugInHost.h>
#include <kel/camera/ServiceState.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

namespace {

using kel::camera::DeliveredFrame;
using kel::camera::FrameChecker;

// Sets the service's extra row padding for one scope and puts it back to 0 afterwards, so later
// cases and tests start unpadded.
class RowPadding
{
public:
	explicit RowPadding(size_t bytes) { kel::camera::setPixelRowPadding(bytes); }
	~RowPadding() { kel::camera::setPixelRowPadding(0); }
};

// A pixel buffer of the service, released at the end of the scope.
struct Pixels {
	// Makes a bi-planar 4:2:0 buffer. A failed create is only a non-fatal expectation and leaves
	// buffer null, which callers check.
	Pixels(size_t width, size_t height)
	{
		EXPECT_EQ(CVPixelBufferCreate(kCFAllocatorDefault, width, height,
					      kCVPixelFormatType_420YpCbCr8BiPlanarFullRange, nullptr, &buffer),
			  kCVReturnSuccess);
	}
	~Pixels()
	{
		if (buffer)
			CFRelease(buffer);
	}
	// Gives null unless the buffer is locked, as the next test requires.
	uint8_t *plane(size_t index) const
	{
		return static_cast<uint8_t *>(CVPixelBufferGetBaseAddressOfPlane(buffer, index));
	}
	size_t bytesPerRow(size_t index) const { return CVPixelBufferGetBytesPerRowOfPlane(buffer, index); }

	CVPixelBufferRef buffer = nullptr;
};

// Before locking, both plane addresses are null and an unlock fails. While locked, each stride is
// a multiple of 64, at least width + padding and less than 64 beyond it. For example, 642 wide
// with no padding gives 704, and 1920 with 8 gives 1984.
TEST(PixelBuffer, PlanesApartPaddedRowsAndAddressesOnlyWhileLocked)
{
	struct Case {
		size_t width;
		size_t height;
		size_t padding;
	};
	for (const Case row : { Case{ 1280, 720, 0 }, Case{ 1920, 1080, 0 }, Case{ 1280, 720, 64 },
				Case{ 1920, 1080, 8 }, Case{ 642, 480, 0 } }) {
		SCOPED_TRACE(testing::Message() << row.width << "x" << row.height << " padding " << row.padding);
		RowPadding padding(row.padding);
		Pixels pixels(row.width, row.height);
		ASSERT_TRUE(pixels.buffer);
		EXPECT_EQ(pixels.plane(0), nullptr);
		EXPECT_EQ(pixels.plane(1), nullptr);
		EXPECT_EQ(CVPixelBufferUnlockBaseAddress(pixels.buffer, 0), kCVReturnError);

		ASSERT_EQ(CVPixelBufferLockBaseAddress(pixels.buffer, 0), kCVReturnSuccess);
		ASSERT_TRUE(pixels.plane(0) && pixels.plane(1));
		for (size_t plane = 0; plane < 2; ++plane) {
			EXPECT_EQ(pixels.bytesPerRow(plane) % 64, 0u);
			EXPECT_GE(pixels.bytesPerRow(plane), row.width + row.padding);
			EXPECT_LT(pixels.bytesPerRow(plane), row.width + row.padding + 64);
		}
		// Checks that the chroma plane does not begin exactly where the last luma row ends.
		EXPECT_NE(pixels.plane(1), pixels.plane(0) + pixels.bytesPerRow(0) * row.height);
		// Every byte of both planes can be written.
		std::memset(pixels.plane(0), 1, pixels.bytesPerRow(0) * row.height);
		// The chroma plane has half the rows of luma in 4:2:0, so this covers all of it.
		std::memset(pixels.plane(1), 2, pixels.bytesPerRow(1) * row.height / 2);
		ASSERT_EQ(CVPixelBufferUnlockBaseAddress(pixels.buffer, 0), kCVReturnSuccess);
		EXPECT_EQ(pixels.plane(0), nullptr);
	}
}

// Buffers of 1280 x 720 on padded rows, as the checker is handed them.
class Checker : public ::testing::Test
{
protected:
	static constexpr size_t kWidth = 1280;
	static constexpr size_t kHeight = 720;

	// Times use a timescale of 3000 and are 100 ticks apart, so frame 1 is at 9100 and frame 2 at
	// 9200. The "time back" case depends on this.
	DeliveredFrame frameNumbered(uint64_t sequence) const
	{
		DeliveredFrame frame{};
		frame.sequenceNumber = sequence;
		frame.presentationTime = CMTimeMake(9000 + 100 * int64_t(sequence), 3000);
		frame.decodeTime = frame.presentationTime;
		frame.duration = CMTimeMake(100, 3000);
		frame.pixelFormat = kCVPixelFormatType_420YpCbCr8BiPlanarFullRange;
		// The description subtype matches the pixel format; the "description" case changes only
		// this field.
		frame.descriptionSubType = frame.pixelFormat;
		frame.width = kWidth;
		frame.height = kHeight;
		frame.planeCount = 2;
		return frame;
	}

	// Checks one buffer whose pixels `paint` wrote (locked, rows padded).
	FrameChecker::Verdict check(const DeliveredFrame &frame,
				    const std::function<void(const Pixels &)> &paint)
	{
		// A padding of 32 makes a 1280-byte row take a stride of 1344. A checker that steps
		// through rows by width instead of by stride then misreads the buffer.
		RowPadding padding(32);
		Pixels pixels(kWidth, kHeight);
		CVPixelBufferLockBaseAddress(pixels.buffer, 0);
		paint(pixels);
		// The copy is given the buffer's real strides, so the description matches the buffer the
		// case painted.
		DeliveredFrame described = frame;
		described.bytesPerRow[0] = pixels.bytesPerRow(0);
		described.bytesPerRow[1] = pixels.bytesPerRow(1);
		// The checker runs while the buffer is still locked, because plane addresses exist only
		// then.
		const auto verdict = checker->check(described, pixels.buffer);
		CVPixelBufferUnlockBaseAddress(pixels.buffer, 0);
		return verdict;
	}

	// The stand-in streaming program's frame, row by row or end to end.
	static std::function<void(const Pixels &)> pattern(int64_t number, bool rowByRow = true)
	{
		return [=](const Pixels &pixels) {
			const auto bytes = kel::testbed::makeFrame(int(kWidth), int(kHeight), number);
			for (size_t plane = 0; plane < 2; ++plane) {
				// The source is read as kWidth * kHeight luma bytes, followed by kHeight / 2
				// chroma rows that are each kWidth long.
				const uint8_t *from = bytes.data() + (plane ? kWidth * kHeight : 0);
				const size_t rows = plane ? kHeight / 2 : kHeight;
				// When rowByRow is false, rows are laid at width spacing and ignore the padding,
				// which gives the sheared buffer.
				const size_t stride = rowByRow ? pixels.bytesPerRow(plane) : kWidth;
				for (size_t row = 0; row < rows; ++row)
					std::memcpy(pixels.plane(plane) + row * stride, from + row * kWidth, kWidth);
			}
		};
	}
	static std::function<void(const Pixels &)> zeros()
	{
		return [](const Pixels &pixels) {
			// The whole stride is cleared, padding bytes included.
			std::memset(pixels.plane(0), 0, pixels.bytesPerRow(0) * kHeight);
			std::memset(pixels.plane(1), 0, pixels.bytesPerRow(1) * kHeight / 2);
		};
	}

	std::unique_ptr<FrameChecker> checker = std::make_unique<FrameChecker>(kWidth, kHeight);
};

// Frame numbers may repeat (40, 40), go back (39) or jump (45), and zero frames are accepted too;
// none of these is reported as a fault.
TEST_F(Checker, AcceptsFramesRepeatedOrSkippedAndZeros)
{
	EXPECT_EQ(check(frameNumbered(1), zeros()).frame, FrameChecker::kZeroFrame);
	EXPECT_EQ(check(frameNumbered(2), pattern(40)).frame, 40);
	EXPECT_EQ(check(frameNumbered(3), pattern(40)).frame, 40);
	EXPECT_EQ(check(frameNumbered(4), pattern(39)).frame, 39);
	EXPECT_EQ(check(frameNumbered(5), pattern(45)).frame, 45);
	const auto last = check(frameNumbered(6), zeros());
	EXPECT_EQ(last.frame, FrameChecker::kZeroFrame);
	EXPECT_EQ(last.fault, "");
}

TEST_F(Checker, FindsEveryKindOfBadBuffer)
{
	auto sequenceBack = frameNumbered(2);
	auto timeBack = frameNumbered(2);
	timeBack.presentationTime.value = 9000;
	timeBack.decodeTime = timeBack.presentationTime;
	auto otherBase = frameNumbered(2);
	otherBase.presentationTime.timescale = 600;
	otherBase.decodeTime = otherBase.presentationTime;
	auto otherSize = frameNumbered(2);
	otherSize.width = 1920;
	auto otherFormat = frameNumbered(2);
	otherFormat.descriptionSubType = kCMVideoCodecType_422YpCbCr8;
	// Flips one bit in the last image byte of the last chroma row. That byte is at stride * 359 +
	// 1279; only padding follows it.
	auto lastChromaByte = [](const Pixels &pixels) {
		pattern(7)(pixels);
		pixels.plane(1)[pixels.bytesPerRow(1) * (kHeight / 2 - 1) + kWidth - 1] ^= 1;
	};
	// Leaves the buffer with whatever content the service created it with.
	auto unwritten = [](const Pixels &) {};

	struct Case {
		const char *name;
		uint64_t previous;	// sequence number of a good buffer before it
		DeliveredFrame frame;
		std::function<void(const Pixels &)> paint;
		const char *fault;
	};
	const Case cases[] = {
		{ "sheared", 1, frameNumbered(2), pattern(7, false), "neither a frame" },
		{ "one byte off", 1, frameNumbered(2), lastChromaByte, "carries frame number 7 but not" },
		{ "unwritten", 1, frameNumbered(2), unwritten, "neither a frame" },
		{ "sequence gap", 1, frameNumbered(3), pattern(7), "sequence number 3 after 1" },
		{ "sequence again", 2, sequenceBack, pattern(7), "sequence number 2 after 2" },
		{ "time back", 1, timeBack, pattern(7), "presentation time 9000 after 9100" },
		{ "time base", 1, otherBase, pattern(7), "time base of 600" },
		{ "size", 1, otherSize, pattern(7), "1920 x 720" },
		{ "description", 1, otherFormat, pattern(7), "described as '2vuy'" },
	};
	for (const auto &row : cases) {
		SCOPED_TRACE(row.name);
		// A fresh checker and a good frame 6 first, which must itself pass, give each bad buffer a
		// known predecessor with no state left over from earlier cases.
		checker = std::make_unique<FrameChecker>(kWidth, kHeight);
		ASSERT_EQ(check(frameNumbered(row.previous), pattern(6)).fault, "");
		const auto verdict = check(row.frame, row.paint);
		EXPECT_NE(verdict.fault.find(row.fault), std::string::npos) << verdict.fault;
	}
}

// Faults are cleared after initialize, so each request is judged only by its own faults. 'lnam'
// gives two because the plug-in reports success both for a buffer one byte short and for no
// buffer. 'stm#' gives one because the plug-in refuses but writes first. The frame rate and
// unloading give none.
TEST(PropertyRequests, AShortOrMissingBufferMustBeRefusedWithoutAWrite)
{
	std::string error;
	auto host = kel::camera::PlugInHost::load(LENIENT_PLUGIN, &error);
	ASSERT_TRUE(host) << error;
	ASSERT_EQ(host->initialize(), kCMIOHardwareNoError);
	kel::camera::clearFaults();

	EXPECT_FALSE(host->getString(host->deviceId(), kCMIOObjectPropertyName));
	auto faults = kel::camera::faults();
	ASSERT_EQ(faults.size(), 2u);
	EXPECT_NE(faults[0].find("'lnam' with a buffer one byte too small answered 0, not '!siz'"), std::string::npos)
		<< faults[0];
	EXPECT_NE(faults[1].find("'lnam' with no buffer answered 0, not '!siz'"), std::string::npos) << faults[1];
	kel::camera::clearFaults();

	EXPECT_FALSE(host->getUInt32(host->deviceId(), kCMIODevicePropertyStreams));
	faults = kel::camera::faults();
	ASSERT_EQ(faults.size(), 1u);
	EXPECT_NE(faults[0].find("'stm#' wrote into a buffer one byte too small"), std::string::npos) << faults[0];
	kel::camera::clearFaults();

	EXPECT_EQ(host->getDouble(host->streamId(), kCMIOStreamPropertyFrameRate), 30.0);
	EXPECT_TRUE(kel::camera::faults().empty());
	host.reset();
	EXPECT_TRUE(kel::camera::faults().empty());
}

} // namespace
