// Does nothing, linked as the program is: what starting a process costs,
// to set the program's start-up beside.
int main() { return 0; }
