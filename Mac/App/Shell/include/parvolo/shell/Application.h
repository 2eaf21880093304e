#pragma once

// Runs the application Parvolo: start sequence, the document and its main
// window, the application loop. Gives the process's exit status.
int RunParvolo(int argc, char **argv);
