// The floor under the viewer's times: a program that does nothing, started
// as the benchmark starts the viewer and its baselines.
int main() { return 0; }
