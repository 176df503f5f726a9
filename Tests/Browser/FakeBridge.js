// Injected before the page's own script: a stand-in for the editor's bridge object with the same contract
// (lower-case function names, every call answers a Promise). Calls are recorded in window.__calls; answers
// come from window.__answers (a value, or a function of the arguments).
(() => {
  const answers = {
    getavailablemodels: JSON.stringify([
      { alias: 'sonnet', model_id: 'claude-sonnet-4-5', display_name: 'Sonnet 4.5', context_window: 200000, tier: 'standard', recommended_effort: 'medium' },
      { alias: 'opus', model_id: 'claude-opus-4-5', display_name: 'Opus 4.5', context_window: 200000, tier: 'premium', recommended_effort: 'high' }]),
    getmodel: 'claude-sonnet-4-5', getthinkingmode: 'adaptive', geteffortlevel: 'medium', getfastmode: 'off',
    setmodel: (id) => id, hasapikey: true, setapikey: (k) => k.trim().length > 0, listsessions: '[]', loadsession: '[]',
    loadtabstate: '', getqueuejson: '[]', getserverstatus: true, iscodexnoticeseen: true,
    getprojectcontextstatus: JSON.stringify({ has_context: true, context_file: 'AGENTS.md', importable: [], onboarding_dismissed: false }),
    searchassets: '[]', getsourcecodeeditors: '[]', getplaneditor: '', deletesession: true, accepteula: true,
    // Slices of what loadsession answers, as the editor cuts them; "from" counts entries here, not bytes.
    loadsessionslice: (id, before, max) => {
      const whole = window.__answers.loadsession;
      const all = JSON.parse(typeof whole === 'function' ? whole(id) : whole);
      const end = before < 0 ? all.length : Math.min(before, all.length);
      const from = Math.max(0, end - max);
      return JSON.stringify({ from, entries: all.slice(from, end) });
    },
  };
  window.__answers = answers;
  window.__calls = [];
  const handler = {
    get(_, name) {
      if (typeof name !== 'string') return undefined;
      return (...args) => {
        window.__calls.push({ name, args });
        const a = window.__answers[name];
        return Promise.resolve(typeof a === 'function' ? a(...args) : a);
      };
    },
  };
  window.ue = { orvaneai: new Proxy({}, handler) };
})();
