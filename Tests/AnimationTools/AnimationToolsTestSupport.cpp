// The Blueprint tool fixtures are compiled into this binary as well.
#include "../BlueprintTools/BlueprintToolsTestSupport.cpp"
