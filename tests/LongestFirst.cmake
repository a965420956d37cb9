# Read by ctest once the discovered GoogleTest cases are listed: the longest
# of them starts first, as the longest declared tests do (see COST in
# CMakeLists.txt).
set_tests_properties(core.TolvaCommand.AnExportKilledAtAnyStepLeavesAWholeBankOnceFinished PROPERTIES COST 95)
