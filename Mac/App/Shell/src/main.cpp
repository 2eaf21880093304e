/*
 * Entry point: hands the command line to RunParvolo and returns its result as the exit status.
 */
#include <parvolo/shell/Application.h>

int main(int argc, char **argv)
{
	return RunParvolo(argc, argv);
}
