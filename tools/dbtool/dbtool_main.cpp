#include <cstdio>

int main()
{
    std::puts("varnelo-dbtool");
    return 0;
}
