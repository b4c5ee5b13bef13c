#include <gtest/gtest.h>

// The program object is the test's application, made by each test.
int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
