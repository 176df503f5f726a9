// The checks of a Blueprint compile, one file per family of rules. Each adds its messages to the log in a fixed
// order (graphs in GetAllGraphs order, nodes in graph order), so that a compile is deterministic.
//
// Messages (stand-in wording; the severity is the engine's):
//   Nodes and links (BlueprintGraphChecks.cpp):
//   Error   "Function graph @@ has no entry node"
//   Error   "Could not find a function named \"<Name>\" for @@"                 (call whose function does not resolve)
//   Error   "Variable \"<Name>\" of @@ does not exist"                          (variable node, member missing)
//   Error   "Macro of @@ could not be found"                                    (macro instance without its graph)
//   Error   "@@ has no target class"                                            (cast without target)
//   Error   "@@ needs its target connected: <Class> is not a <Owner>"            (member call, self unlinked)
//   Error   "Required input @@ of @@ is not connected"                          (non-const or container by-reference input, no link)
//   Error   "@@ of @@ is linked to a missing pin"                               (null entry)
//   Error   "@@ of @@ is linked to @@ of @@, which does not link back"          (one-sided entry)
//   Error   "@@ of @@ is linked to @@ of a node in another graph"               (cross-graph entry)
//   Error   "Cannot link @@ of @@ to @@ of @@: <schema message>"                 (link the schema refuses)
//   Error   "@@ of @@ accepts one link but has <N>"                             (single-link pin with several links)
//   Error   "The default value '<Value>' of @@ of @@ is not valid: <reason>"    (the schema's own default check)
//   Error   "@@ of @@ has the type <Type>, but the parameter of <Function> is <Type>"  (call pin against its parameter)
//   Error   "@@ of @@ has an unknown pin type '<Category>'"
//   Warning "The outputs of pure @@ are not used"                               (pure call, no output linked)
//   Warning "@@ of @@ is orphaned: it no longer exists on the node"
//   Warning "@@ will always fail: <Class> is never a <Target>"                  (cast between unrelated classes)
//   PerformanceWarning "@@ casts to <Class>, which the input already is"
//   Member names and events (BlueprintNameChecks.cpp):
//   Error   "@@ implements the event <Name> again: it is already implemented by @@"
//   Error   "@@ overrides <Name>, which is no event of <Parent> or of an interface the Blueprint implements"
//   Error   "The name <Name> of @@ is already used by @@"                       (two custom events)
//   Error   "The name <Name> of @@ is already used by the <kind> <Name>"        (event against variable, function, component)
//   Error   "The name <Name> of the <kind> is already used by the <kind> <Name>" (members among themselves)
//   What runs (BlueprintScheduleChecks.cpp):
//   Error   "@@ is part of a cycle of pure nodes: its value depends on itself"
//   Warning "@@ was pruned: no exec wire reaches it, so @@ of @@ reads the default value instead of its output"
#pragma once

#include "CoreMinimal.h"

class FCompilerResultsLog;
class UBlueprint;

namespace UE::StandIn::BlueprintChecks
{
	/** Per graph, per node: references, links, required inputs, defaults, call pins and casts. */
	void CheckGraphNodes(FCompilerResultsLog& Log, const UBlueprint* Blueprint);
	/** One table of the Blueprint's function, event, variable and component names: duplicates and clashes, and the
	 *  events it overrides looked up on its parent classes and interfaces. */
	void CheckMemberNames(FCompilerResultsLog& Log, const UBlueprint* Blueprint);
	/** What the compiled code runs: reads of nodes that no exec wire reaches, and pure nodes that depend on
	 *  themselves. Macro graphs are checked where they are used, not on their own. */
	void CheckExecutionSchedule(FCompilerResultsLog& Log, const UBlueprint* Blueprint);
}
