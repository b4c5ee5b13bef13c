#include "ZAQApp.h"

int main(int argc, char** argv)
{
    CZAQApp application(argc, argv);
    return application.Run();
}
