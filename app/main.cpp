// Entry point of the torvane executable.
int main() { return 0; }
