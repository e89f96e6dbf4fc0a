// Placeholder entry point until the command shell lands.
int main() { return 0; }
