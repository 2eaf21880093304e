# Tests of the receiver and of the whole plug-in. Everything that binds the
# fixed port 18401 runs one at a time.
kel_add_gtest(audio_provider_tests
  SOURCES tests/AudioProviderTest.cpp
  LIBS kel_audio_provider kel_link_peer kel_audio_pattern
  LABELS tsan
  RESOURCE_LOCK port18401
  TIMEOUT 120)

# The real bundle loaded by the stand-in audio server's host library, fed by
# the stand-in sender as a separate process.
kel_add_gtest(audio_driver_tests
  SOURCES
    tests/DriverTestSupport.cpp
    tests/DriverEntryTest.cpp
    tests/PropertyTableTest.cpp
    tests/SettingsTest.cpp
    tests/IOCycleTest.cpp
    tests/AudioPathTest.cpp
    $<TARGET_OBJECTS:kel_audio_server_sanitizer_options>
  LIBS kel_audio_server kel_audio_pattern kel_platform_common ${CMAKE_DL_LIBS}
  LABELS tsan
  RESOURCE_LOCK port18401
  TIMEOUT 300)
if(TARGET audio_driver_tests)
  # The stepped clock must be visible to the bundle; the bundle, the server
  # program and the sender are built with the tests.
  set_target_properties(audio_driver_tests PROPERTIES ENABLE_EXPORTS ON)
  add_dependencies(audio_driver_tests KEL.audio kel-audio-server kel-audio-sender)
  target_compile_definitions(audio_driver_tests PRIVATE
    KEL_AUDIO_PLUGIN_PATH="${KEL_AUDIO_PLUGIN_PATH}"
    KEL_STANDIN_DIR="${KEL_STANDIN_DIR}")
endif()

# Not run by ctest: the read's cost against memcpy, its allocations, and the
# delay from arrival to 'read'.
kel_add_benchmark(audio_io_benchmark
  SOURCES benchmarks/AudioIOBenchmark.cpp $<TARGET_OBJECTS:kel_audio_server_sanitizer_options>
  LIBS kel_audio_server kel_audio_pattern kel_link_peer)
if(TARGET audio_io_benchmark)
  set_target_properties(audio_io_benchmark PROPERTIES ENABLE_EXPORTS ON)
  # It counts allocations with its own operator new, which gcc takes for a
  # mismatch with the library's operator delete.
  target_compile_options(audio_io_benchmark PRIVATE -Wno-mismatched-new-delete)
  add_dependencies(audio_io_benchmark KEL.audio)
  target_compile_definitions(audio_io_benchmark PRIVATE KEL_AUDIO_PLUGIN_PATH="${KEL_AUDIO_PLUGIN_PATH}")
endif()
