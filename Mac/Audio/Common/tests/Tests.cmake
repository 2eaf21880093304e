# Tests of the receiver and of the whole plug-in. Everything that binds the
# fixed port 18401 runs one at a time.
kel_add_gtest(audio_provider_tests
  SOURCES tests/AudioProviderTest.cpp
  LIBS kel_audio_provider kel_link_peer kel_audio_pattern
  LABELS tsan
  RESOURCE_LOCK port18401
  TIMEOUT 120)
