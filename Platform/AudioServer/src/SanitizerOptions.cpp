// LeakSanitizer walks the thread-local storage of every thread at exit, and
// the dynamic TLS blocks of a driver loaded with dlopen() make that walk
// crash with this tool chain. Programs that load drivers therefore leave TLS
// out of the leak scan; everything else is still checked.
#if defined(__SANITIZE_ADDRESS__)
extern "C" __attribute__((visibility("default"), used)) const char *__lsan_default_options()
{
	return "use_tls=0";
}
#endif
