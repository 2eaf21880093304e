# The stand-in audio server: a host library and the kel-audio-server program.
add_library(kel_audio_server STATIC
  src/PlugInHost.cpp
  src/VirtualClock.cpp
  src/WavWriter.cpp
)
target_link_libraries(kel_audio_server PUBLIC kel_audio_server_api Threads::Threads PRIVATE ${CMAKE_DL_LIBS})

# Linked into every program that loads drivers (see the file).
add_library(kel_audio_server_sanitizer_options OBJECT src/SanitizerOptions.cpp)

add_executable(kel-audio-server tool/main.cpp $<TARGET_OBJECTS:kel_audio_server_sanitizer_options>)
target_link_libraries(kel-audio-server PRIVATE kel_audio_server)
# Drivers built for tests find the stepped clock among the program's symbols.
set_target_properties(kel-audio-server PROPERTIES
  ENABLE_EXPORTS ON
  RUNTIME_OUTPUT_DIRECTORY ${KEL_STANDIN_DIR})
