// Process entry of Orlamo.exe: runs the start-up procedure and the event loop.
int main() { return 0; }
