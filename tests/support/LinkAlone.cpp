// Nothing to run: each lblinkalone_<library> executable links one window library whole (every object of it)
// on the layers below it, so a definition it takes from another subsystem fails the build.
int main()
{
    return 0;
}
