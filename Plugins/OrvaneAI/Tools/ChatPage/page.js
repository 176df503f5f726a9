// Chat page logic. Native code is reached only through window.ue.orvaneai (each call answers a Promise) and
// reaches the page only through the window.onXxx callbacks below. Model, tool and file text is shown either as
// plain text (textContent) or as Markdown sanitised by DOMPurify: it never runs as script.
(function () {
  'use strict';
  const $ = (id) => document.getElementById(id);
  const el = (tag, cls, text) => { const n = document.createElement(tag); if (cls) n.className = cls; if (text !== undefined) n.textContent = text; return n; };
  const button = (label, onClick, cls) => { const b = el('button', cls, label); b.addEventListener('click', onClick); return b; };
  const bridge = () => (window.ue && window.ue.orvaneai) || null;
  // Calls a bridge function by its lower-case name; the Promise fails when the editor cannot be reached. A call
  // that could not reach the editor greys the server dot until a call gets through again.
  function callChecked(name, ...args) {
    const b = bridge();
    if (!b || typeof b[name] !== 'function') { editorReached(false); return Promise.reject(new Error('the editor is not connected')); }
    let answer;
    try { answer = Promise.resolve(b[name](...args)); } catch (e) { answer = Promise.reject(e); }
    return answer.then((value) => { editorReached(true); return value; },
      (e) => { if (e instanceof TypeError) editorReached(false); throw e; });
  }
  function editorReached(reached) { if (state.editorReached !== reached) { state.editorReached = reached; showServerDot(); } }
  function showServerDot() {
    const dot = $('server-dot');
    dot.classList.toggle('on', state.serverRunning);
    dot.classList.toggle('gone', !state.editorReached);
    dot.title = !state.editorReached ? 'The editor cannot be reached' : state.serverRunning ? 'Local tool server running' : 'Local tool server stopped';
  }
  // The same for calls whose failure the user need not hear of: a missing bridge or function answers undefined.
  function call(name, ...args) {
    const b = bridge();
    if (!b || typeof b[name] !== 'function') return Promise.resolve(undefined);
    return callChecked(name, ...args).catch((e) => { (state.editorReached ? console.error : console.warn)('bridge ' + name + ': ' + e); });
  }
  // Served over HTTP the page is in a browser tab, the user's only window: web pages open in new tabs there, and
  // the editor's own windows cannot be seen. In the editor the page is a local file and pages open in the system
  // browser.
  const inBrowserTab = /^https?:$/.test(location.protocol);
  function openWebPage(url) {
    if (!/^https?:\/\//i.test(url || '')) return;
    if (inBrowserTab) window.open(url, '_blank', 'noopener,noreferrer');
    else call('openinbrowser', url);
  }
  const parseJson = (text, fallback) => { if (typeof text !== 'string') return text ?? fallback; try { return JSON.parse(text); } catch (e) { return fallback; } };

  // ---- Markdown --------------------------------------------------------------------------------------------
  const purifyConfig = { USE_PROFILES: { html: true }, FORBID_TAGS: ['style', 'form', 'input', 'button', 'textarea', 'select', 'iframe', 'object', 'embed'], FORBID_ATTR: ['style'], ALLOWED_URI_REGEXP: /^(?:https?:|mailto:|data:image\/(?:png|jpeg|gif|webp);|\/|#)/i };
  // Raw HTML in model or tool text is shown as the text it is; DOMPurify still cleans what Markdown makes.
  const escapeHtml = (t) => String(t).replace(/[&<>"']/g, (c) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' })[c]);
  marked.use({ renderer: { html: (token) => escapeHtml(token.text !== undefined ? token.text : token) } });
  DOMPurify.addHook('afterSanitizeAttributes', (node) => {
    if (node.tagName === 'IMG' && !/^data:image\//i.test(node.getAttribute('src') || '')) node.removeAttribute('src');
  });
  function renderMarkdown(target, text) {
    let html;
    try { html = marked.parse(String(text || ''), { gfm: true, breaks: false, async: false }); }
    catch (e) { target.textContent = text; return; }
    target.innerHTML = DOMPurify.sanitize(html, purifyConfig);
    for (const pre of target.querySelectorAll('pre')) {
      const code = pre.textContent;
      pre.appendChild(button('Copy', (ev) => { ev.stopPropagation(); copyText(code); ev.target.textContent = 'Copied'; }, 'copy-code'));
    }
  }
  function copyText(text) {
    call('setclipboard', text);
    if (navigator.clipboard && navigator.clipboard.writeText) navigator.clipboard.writeText(text).catch(() => {});
  }
  // Links never navigate the page: web addresses open in the system browser, asset paths in the editor.
  document.addEventListener('click', (ev) => {
    const a = ev.target.closest && ev.target.closest('a');
    if (!a) return;
    ev.preventDefault();
    const href = a.getAttribute('href') || '';
    if (/^https?:\/\//i.test(href)) openWebPage(href);
    else if (href.startsWith('/')) {
      call('openasset', href).then((opened) => {
        if (opened === false) addNotice('There is no asset at ' + href + ' any more: it may have been renamed, moved or deleted.');
      }, () => {});
    }
  });

  // ---- State -----------------------------------------------------------------------------------------------
  const state = {
    running: false, sessionId: '', focused: '', refs: [], images: [], current: null, models: [],
    login: null, loginTimer: 0, queue: [], initial: null, gateDismissed: {}, pendingSend: null, stopAsked: false,
    serverRunning: false, editorReached: true,
  };

  // ---- Conversation ----------------------------------------------------------------------------------------
  const scroller = $('conversation');
  const conv = $('messages');
  // The conversation follows new content until the user scrolls away from its end. Only the user's own input
  // decides that (a wheel, a touch, a key, the scroll bar): scrolls that the page makes, or that the browser would
  // make to keep content in place (the style turns scroll anchoring off), never stop following. The scroll to the
  // end comes after layout, whatever grew (a message, a tool result, a plan) or shrank the view.
  const follow = { on: true, userUntil: 0, dragging: false, lastTop: 0 };
  const atBottom = () => scroller.scrollHeight - scroller.scrollTop - scroller.clientHeight < 40;
  function scrollToEnd() { scroller.scrollTop = scroller.scrollHeight; }
  function followFromHere() { follow.on = true; scrollToEnd(); }
  // A wheel or a key moves the view over the next few frames (smooth scrolling); the scrolls until then are the user's.
  const userScrolls = () => { follow.userUntil = performance.now() + 500; };
  const upKeys = new Set(['ArrowUp', 'PageUp', 'Home']);
  const scrollKeys = new Set([...upKeys, 'ArrowDown', 'PageDown', 'End', ' ']);
  function userMovesUp() { if (scroller.scrollTop > 0) follow.on = false; }
  scroller.addEventListener('wheel', (ev) => { userScrolls(); if (ev.deltaY < 0) userMovesUp(); }, { passive: true });
  scroller.addEventListener('touchmove', userScrolls, { passive: true });
  scroller.addEventListener('keydown', (ev) => {
    if (!scrollKeys.has(ev.key) || ev.target.closest('input, textarea, select, button')) return;
    userScrolls();
    if (upKeys.has(ev.key)) userMovesUp();
  });
  // A press on the conversation box itself, not on its content, is a press on its scroll bar.
  scroller.addEventListener('pointerdown', (ev) => { if (ev.target === scroller) follow.dragging = true; });
  for (const type of ['pointerup', 'pointercancel']) window.addEventListener(type, () => { follow.dragging = false; });
  // The user's scroll upwards leaves the end, one down to the end comes back to it; the page only ever scrolls down.
  scroller.addEventListener('scroll', () => {
    const movedUp = scroller.scrollTop < follow.lastTop;
    follow.lastTop = scroller.scrollTop;
    if (!follow.dragging && performance.now() > follow.userUntil) return;
    if (movedUp) follow.on = atBottom();
    else if (atBottom()) follow.on = true;
    if (scroller.scrollTop < 40) showEarlierOnScroll();
  });
  const sizeWatch = new ResizeObserver(() => { if (follow.on) scrollToEnd(); });
  sizeWatch.observe(scroller);
  sizeWatch.observe(conv);
  // Where new conversation nodes go: the conversation, or a slice of stored history being drawn before it.
  let target = conv;
  function append(node) { return target.appendChild(node); }
  function addUser(text) { return append(el('div', 'msg user', text)); }
  function addError(text) { return append(el('div', 'msg error', text)); }
  function newAssistant() {
    const box = append(el('div', 'msg assistant'));
    const md = box.appendChild(el('div', 'md'));
    return { box, md, text: '', pending: false, stream: null };
  }
  // While text streams in, blocks that a blank line outside a code fence has closed are rendered once and kept;
  // only the open block at the end is rendered again each frame. The finished text is rendered whole.
  function renderStreaming(a) {
    const st = a.stream || (a.stream = { frozenUpTo: 0, scanned: 0, inFence: false, safe: 0, done: a.md.appendChild(el('div')), live: a.md.appendChild(el('div')) });
    let lineEnd;
    while ((lineEnd = a.text.indexOf('\n', st.scanned)) !== -1) {
      const line = a.text.slice(st.scanned, lineEnd);
      if (/^\s{0,3}(```|~~~)/.test(line)) st.inFence = !st.inFence;
      else if (!st.inFence && line.trim() === '') st.safe = lineEnd + 1;
      st.scanned = lineEnd + 1;
    }
    if (st.safe > st.frozenUpTo) {
      renderMarkdown(st.done.appendChild(el('div')), a.text.slice(st.frozenUpTo, st.safe));
      st.frozenUpTo = st.safe;
    }
    renderMarkdown(st.live, a.text.slice(st.frozenUpTo));
  }
  function finishAssistant(a) { a.stream = null; a.pending = false; renderMarkdown(a.md, a.text); }
  function scheduleRender(a) {
    if (a.pending) return;
    a.pending = true;
    requestAnimationFrame(() => {
      if (!a.pending) return;
      a.pending = false;
      renderStreaming(a);
    });
  }
  // Thinking streams in as plain text and is shown as the Markdown it is once it is complete.
  function addThinking(text) {
    const d = append(el('details', 'thinking'));
    d.appendChild(el('summary', '', 'Thinking'));
    const body = d.appendChild(el('div', 'body'));
    const thinking = { d, body, text: '' };
    if (text) finishThinking(thinking, text);
    return thinking;
  }
  function finishThinking(thinking, text) {
    if (text !== undefined) thinking.text = text;
    thinking.body.classList.add('md');
    renderMarkdown(thinking.body, thinking.text);
  }
  const pretty = (v) => typeof v === 'string' ? v : JSON.stringify(v, null, 2);
  function addToolCall(name, args) {
    const d = append(el('details', 'tool'));
    const sum = d.appendChild(el('summary', '', '⚙ ' + name));
    d.appendChild(el('pre', '', pretty(args ?? {})));
    return { d, sum };
  }
  function setToolResult(tool, result) {
    if (!tool) { tool = addToolCall('tool', {}); }
    const text = pretty(result);
    const failed = /"success"\s*:\s*false|<tool_use_error>/i.test(text);
    // A write that went in but left the Blueprint with compile errors is not a plain success.
    const compileErrors = !failed && /"compile_success"\s*:\s*false/i.test(text);
    tool.d.classList.toggle('failed', failed || compileErrors);
    tool.sum.textContent += failed ? ' — failed' : compileErrors ? ' — done, with compile errors' : ' — done';
    const out = el('pre', '', text);
    out.dataset.role = 'result';
    tool.d.appendChild(out);
  }
  function addQuestion(ev) {
    const box = append(el('div', 'question'));
    const inputs = [];
    (ev.questions || []).forEach((q, i) => {
      const label = typeof q === 'string' ? q : (q.question || q.header || ('Question ' + (i + 1)));
      box.appendChild(el('div', 'q', label));
      const name = 'q' + Math.random().toString(36).slice(2);
      for (const opt of (q.options || [])) {
        const optLabel = typeof opt === 'string' ? opt : (opt.label || opt.value || '');
        const l = el('label'); const r = el('input'); r.type = 'radio'; r.name = name; r.value = optLabel;
        l.append(r, ' ' + optLabel);
        if (opt && opt.description) l.appendChild(el('span', 'meta', ' — ' + opt.description));
        box.appendChild(l);
      }
      const free = el('input'); free.type = 'text'; free.placeholder = 'Or type your own answer';
      box.appendChild(free);
      inputs.push({ label, name, free });
    });
    box.dataset.open = 'true';
    const submit = button('Answer', () => {
      const answers = {};
      for (const q of inputs) {
        const picked = box.querySelector('input[name="' + q.name + '"]:checked');
        answers[q.label] = q.free.value.trim() || (picked ? picked.value : '');
      }
      call('answerquestion', ev.question_id || '', JSON.stringify(answers));
      closeQuestion(box, 'answered');
    }, 'primary');
    box.appendChild(submit);
  }
  function closeQuestion(box, how, note) {
    delete box.dataset.open;
    box.classList.add(how);
    for (const i of box.querySelectorAll('input,button')) i.disabled = true;
    if (note) box.appendChild(el('div', 'closed-note', note));
  }
  // A question belongs to its run: once the run has stopped nobody waits for the answer.
  function closeOpenQuestions() {
    for (const box of conv.querySelectorAll('.question[data-open]')) closeQuestion(box, 'closed', 'The run stopped before this was answered.');
  }
  function showTodos(todos) {
    const box = $('todos');
    box.textContent = '';
    if (!todos || !todos.length) { box.hidden = true; return; }
    box.appendChild(el('strong', '', 'To-dos'));
    const ul = box.appendChild(el('ul'));
    for (const t of todos) {
      const status = (t && t.status) || 'pending';
      ul.appendChild(el('li', status, (status === 'in_progress' && t.activeForm) ? t.activeForm : (t.content || String(t))));
    }
    box.hidden = false;
  }
  function addPlan(ev) {
    const box = append(el('div', 'plan'));
    box.appendChild(el('strong', '', 'Plan: ' + (ev.title || ev.slug || 'ready')));
    if (ev.description) box.appendChild(el('div', 'meta', ev.description));
    const md = box.appendChild(el('div', 'md'));
    renderMarkdown(md, ev.plan || '');
    const actions = box.appendChild(el('div', 'actions'));
    const editors = el('select'); editors.title = 'Open the plan with';
    editors.appendChild(new Option('System default', 'system'));
    editors.hidden = inBrowserTab;
    if (!inBrowserTab) {
      Promise.all([call('getsourcecodeeditors'), call('getplaneditor')]).then(([list, chosen]) => {
        for (const e of parseJson(list, [])) editors.appendChild(new Option(e.label || e.name, e.name));
        if (chosen) editors.value = chosen;
      });
    }
    editors.addEventListener('change', () => call('setplaneditor', editors.value));
    actions.append(
      button('Build this plan', () => { call('buildplan', ev.file_path || ''); }, 'primary'),
      button('Open plan file', () => openPlan(ev, editors.value)),
      editors);
    if (ev.file_path) actions.appendChild(el('span', 'meta', ev.file_path));
  }
  // The editor opens a plan file in an editor application; a browser tab shows the plan's text in a new tab.
  function openPlan(ev, editorName) {
    if (!inBrowserTab) { call('openplanineditor', ev.file_path || '', editorName); return; }
    const url = URL.createObjectURL(new Blob([ev.plan || ''], { type: 'text/plain;charset=utf-8' }));
    window.open(url, '_blank', 'noopener');
    setTimeout(() => URL.revokeObjectURL(url), 60000);
  }
  function setUsage(ev) {
    const pct = ev.context_pct !== undefined ? Number(ev.context_pct).toFixed(1) + '% context' : '';
    const cost = ev.cost_usd !== undefined ? '$' + Number(ev.cost_usd).toFixed(4) : '';
    $('usage').textContent = [pct, cost, ev.input !== undefined ? (ev.input + ' in / ' + ev.output + ' out') : ''].filter(Boolean).join(' · ');
  }

  // The refusals of a message that could not start (the run never began), as the editor names them.
  const launchRefusals = new Set(['agent_busy', 'invalid_session_id', 'agreement_required', 'not_signed_in', 'no_api_key']);
  function endThinking(cur) { if (cur.thinking) finishThinking(cur.thinking); cur.thinking = null; }
  function handleEvent(type, ev) {
    ev = parseJson(ev, {}) || {};
    const cur = state.current || (state.current = { assistant: null, thinking: null, tools: {}, lastTool: null });
    switch (type) {
      case 'session_start': if (ev.session_id) state.sessionId = ev.session_id; break;
      case 'text_start': endThinking(cur); cur.assistant = newAssistant(); break;
      case 'text_delta': if (!cur.assistant) cur.assistant = newAssistant(); cur.assistant.text += ev.text || ''; scheduleRender(cur.assistant); break;
      case 'text_end': if (cur.assistant) finishAssistant(cur.assistant); cur.assistant = null; break;
      case 'thinking_delta':
        if (!cur.thinking) cur.thinking = addThinking('');
        cur.thinking.text += ev.text || '';
        cur.thinking.body.textContent = cur.thinking.text;
        break;
      case 'thinking': if (cur.thinking) finishThinking(cur.thinking, ev.text || ''); else addThinking(ev.text); cur.thinking = null; break;
      case 'tool_call': endThinking(cur); cur.lastTool = cur.tools[ev.step] = addToolCall(ev.tool || 'tool', ev.args); break;
      case 'tool_result': setToolResult(cur.tools[ev.step] || cur.lastTool, ev.result); break;
      case 'token_stats': setUsage(ev); break;
      case 'question': addQuestion(ev); break;
      case 'todos': showTodos(ev.todos); break;
      case 'plan_ready': addPlan(ev); if (ev.todos) showTodos(ev.todos); break;
      case 'error': {
        const text = ev.message || ev.error || ev.error_message || JSON.stringify(ev);
        const pending = state.pendingSend;
        if (pending && (!state.running || launchRefusals.has(ev.error_code || ev.code))) sendFailed(pending, text);
        else addError(text);
        break;
      }
      case 'warning': addNotice('Warning: ' + (ev.message || ev.code || 'the run reported a problem'), 'warn'); break;
      case 'done':
        if (ev.status === 'max_steps') addNotice('The run stopped after its step limit.', 'warn');
        if (ev.status === 'aborted') stopped(cur);
        break;
      default: break;
    }
  }

  // What the user said in a message as stored or broadcast: without the references block the editor puts before the
  // user's words, and a plan build as the button the user pressed, not the prompt the editor made of it.
  const planPrompt = /^Implement this approved plan\. The plan file is at (.*)\.\n\n/;
  function shownUserText(text) {
    const plan = planPrompt.exec(text);
    return plan ? 'Build this plan (' + plan[1].split(/[\\/]/).pop() + ')' : text;
  }
  function userWords(content) {
    const text = typeof content === 'string' ? content : pretty(content);
    const block = /^<references>[\s\S]*?<\/references>\s*/i.exec(text);
    return shownUserText(block ? text.slice(block[0].length) : text);
  }
  function addStopped() { append(el('div', 'msg note stopped', 'Stopped')); }
  // A run ended by a stop: what it wrote so far stays, marked as stopped. Messages queued behind it start next, as
  // after any run; one who pressed Stop hears so.
  function stopped(cur) {
    endThinking(cur);
    if (cur.assistant) finishAssistant(cur.assistant);
    cur.assistant = null;
    addStopped();
    if (state.stopAsked && state.queue.length) append(el('div', 'msg note', 'Your queued messages go on: the next one starts now.'));
    state.stopAsked = false;
  }
  const isObject = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);

  // A stored conversation is drawn from its end: the editor hands over the last entries at once and earlier ones a
  // slice at a time, on "Show earlier" or when the user scrolls to the top, so that a conversation of any length
  // opens at once. A slice is addressed by where its successor begins in the file ("from"; 0: nothing earlier).
  const historySlice = 100;
  const history = { id: '', from: 0, held: [], toolsById: {}, more: null, loading: null, generation: 0 };
  function clearConversation() {
    conv.textContent = '';
    state.current = null;
    Object.assign(history, { id: '', from: 0, held: [], toolsById: {}, more: null, loading: null, generation: history.generation + 1 });
  }
  function openConversation(id) {
    clearConversation();
    history.id = id;
    history.from = -1;
    return loadEarlierSlice();
  }
  function loadEarlierSlice() {
    if (history.loading || !history.from) return history.loading || Promise.resolve();
    const generation = history.generation;
    const first = history.from < 0;
    history.loading = call('loadsessionslice', history.id, history.from, historySlice).then((text) => {
      if (generation !== history.generation) return;
      history.loading = null;
      const slice = parseJson(text, null);
      if (!isObject(slice)) return; // the editor was not reached: the next try asks again
      const entries = (Array.isArray(slice.entries) ? slice.entries : []).concat(history.held);
      history.from = Number.isFinite(slice.from) && slice.from > 0 ? slice.from : 0;
      // Tool results answer the assistant turn right before them: held back until that turn comes in.
      let start = 0;
      if (history.from) while (start < entries.length && isObject(entries[start]) && entries[start].type === 'tool_result_message') start++;
      history.held = entries.slice(0, start);
      if (first) {
        const stats = entries.findLast((e) => isObject(e) && e.type === 'token_stats');
        if (stats) setUsage(stats);
      }
      drawSlice(entries.slice(start), first);
    });
    return history.loading;
  }
  // The first slice shows the end; an earlier one comes in above what is in view, and the view stays on it.
  function drawSlice(entries, first) {
    const fromEnd = scroller.scrollHeight - scroller.scrollTop;
    const slice = document.createDocumentFragment();
    target = slice;
    try { for (const e of entries) drawEntry(e); } finally { target = conv; }
    if (history.more) history.more.remove();
    conv.insertBefore(slice, conv.firstChild);
    history.more = history.from > 0 ? conv.insertBefore(el('div', 'earlier'), conv.firstChild) : null;
    if (history.more) history.more.appendChild(button('Show earlier messages', loadEarlierSlice));
    if (first) followFromHere();
    else scroller.scrollTop = scroller.scrollHeight - fromEnd;
  }
  function showEarlierOnScroll() { if (history.more && scroller.scrollHeight > scroller.clientHeight) loadEarlierSlice(); }
  // Entries as stored: user_message, assistant_message (blocks), tool_result_message, error, session_meta. User
  // messages the agent wrote itself (a request to continue a cut-off answer) are not the user's. A damaged entry
  // costs only itself: what is not of the expected shape is skipped.
  function drawEntry(e) {
    if (!isObject(e)) return;
    try {
      if (e.type === 'user_message') { if (!e.synthetic) addUser(userWords(e.content)); }
      else if (e.type === 'assistant_message') {
        const blocks = Array.isArray(e.content) ? e.content : [{ type: 'text', text: String(e.content || '') }];
        for (const b of blocks.filter(isObject)) {
          if (b.type === 'text') { const a = newAssistant(); renderMarkdown(a.md, b.text); }
          else if (b.type === 'thinking') addThinking(b.thinking || b.text || '');
          else if (b.type === 'tool_use') history.toolsById[b.id] = addToolCall(b.name || 'tool', b.input);
        }
      } else if (e.type === 'tool_result_message') {
        // Notes the agent added to the results (a budget or progress reminder) are notes, not tool rows.
        for (const r of (Array.isArray(e.results) ? e.results : []).filter(isObject)) {
          if (r.type === 'text') append(el('div', 'meta', r.text || ''));
          else setToolResult(history.toolsById[r.tool_use_id], r.content);
        }
      } else if (e.type === 'error') addError(e.message || e.error || e.error_code || 'Error');
      else if (e.type === 'session_meta' && e.status === 'aborted') addStopped();
    } catch (err) {
      console.warn('a stored entry could not be shown: ' + err);
    }
  }

  // ---- Notices ---------------------------------------------------------------------------------------------
  function addNotice(text, kind, actions) {
    const n = el('div', 'notice ' + (kind || ''));
    n.appendChild(el('span', 'text', text));
    for (const a of actions || []) n.appendChild(a);
    n.appendChild(button('×', () => n.remove()));
    $('notices').appendChild(n);
    return n;
  }

  // ---- Running state, queue, steering ----------------------------------------------------------------------
  function setRunning(running) {
    state.running = running;
    $('send-button').textContent = running ? 'Queue' : 'Send';
    $('send-button').title = running ? 'Queue this message for after the current run (Enter)' : 'Send (Enter)';
    document.body.classList.toggle('running', running);
    showWorking();
  }
  // From a send to the first answer may take seconds: the composer says that the message is on its way, then
  // that the agent works, until the run stops. A message on its way is not offered to be sent again; it can be
  // cancelled instead.
  function showWorking() {
    const sending = !!state.pendingSend;
    const text = sending ? 'Sending' : state.running ? 'Working' : '';
    const w = $('working');
    w.hidden = !text;
    w.textContent = text;
    w.className = text ? 'running-dot' : '';
    $('send-button').hidden = sending;
    $('cancel-send').hidden = !sending;
    $('stop-button').hidden = !state.running;
    $('steer-button').hidden = !state.running || sending;
  }
  // The editor's queue: a message waiting to steer the run comes first and keeps its place; the others move among
  // themselves, by their place in the queue.
  function showQueue(items) {
    state.queue = (parseJson(items, []) || []).filter(isObject);
    const box = $('queue');
    box.textContent = '';
    box.hidden = state.queue.length === 0;
    if (box.hidden) return;
    box.appendChild(el('strong', '', 'Queued messages'));
    const queued = state.queue.filter((item) => !item.steer);
    for (const item of state.queue) {
      const row = box.appendChild(el('div', 'item'));
      row.dataset.id = item.id;
      row.appendChild(el('span', 'text', item.text));
      if (item.steer) { row.appendChild(el('span', 'meta', 'steers next')); continue; }
      const index = queued.indexOf(item);
      row.append(
        button('Steer now', () => call('steerqueued', item.id)),
        button('↑', () => call('movequeued', item.id, Math.max(0, index - 1))),
        button('↓', () => call('movequeued', item.id, Math.min(queued.length - 1, index + 1))),
        button('Edit', () => { const t = prompt('Edit queued message', item.text); if (t !== null && t.trim()) call('editqueued', item.id, t); }),
        button('Remove', () => call('removequeued', item.id), 'danger'));
    }
  }
  function stop() {
    if (!state.running) return;
    state.stopAsked = true;
    call('abort');
  }

  // ---- Composer: send, @-mentions, images ------------------------------------------------------------------
  const input = $('input');
  // A mention names an object path ("/Game/BP_Door.BP_Door"), the focused Blueprint its package ("/Game/BP_Door"):
  // the same asset either way, and referenced once.
  const packageOf = (path) => String(path || '').split('.')[0].toLowerCase();
  function refsJson() {
    const focused = packageOf(state.focused);
    const refs = state.refs.map((r) => Object.assign({ path: r.path, name: r.name, class: r.class }, state.focused && packageOf(r.path) === focused ? { focused: true } : {}));
    if (state.focused && !refs.some((r) => r.focused)) {
      const name = state.focused.split('.').pop().split('/').pop();
      refs.push({ path: state.focused, name, class: 'Blueprint', focused: true });
    }
    return JSON.stringify(refs);
  }
  function imagesJson() { return JSON.stringify(state.images.map((i) => ({ media_type: i.media_type, data: i.data }))); }

  // A message stays in the composer until the editor has started it (or queued it). One that the editor refuses
  // (no key, signed out) or never gets (the editor is gone) is still there to send again, with the reason. While
  // the editor checks the account before a run, the message can be cancelled; it is never sent twice.
  const slowSendMs = 5000;
  function send(mode) {
    if (state.pendingSend) return;
    const text = input.value.trim();
    if (!text && !state.images.length) return;
    const queued = mode === 'steer' || state.running;
    const name = mode === 'steer' ? 'steernow' : state.running ? 'enqueuemessage' : 'sendmessagewithrefs';
    const pending = state.pendingSend = { text, typed: input.value, refs: state.refs.slice(), images: state.images.slice(), queued, timer: 0 };
    pending.timer = setTimeout(() => { if (state.pendingSend === pending) setSendStatus('Waiting for the editor to start this message…', 'waiting'); }, slowSendMs);
    setSendStatus('');
    followFromHere();
    showWorking();
    callChecked(name, text, refsJson(), imagesJson())
      .catch((e) => sendFailed(pending, 'the editor could not be reached (' + ((e && e.message) || e) + '). Send it again when the editor is back.'));
  }
  function cancelSend() {
    const pending = state.pendingSend;
    if (!pending) return;
    callChecked('cancelsend').then((cancelled) => {
      // Too late when the editor has already started it: the run's start takes it from the composer.
      if (cancelled && state.pendingSend === pending) endPending(pending, 'Cancelled: the message is kept here.', 'waiting');
    }, () => sendFailed(pending, 'the editor could not be reached. Send it again when the editor is back.'));
  }
  function endPending(pending, status, kind) {
    clearTimeout(pending.timer);
    state.pendingSend = null;
    setSendStatus(status, kind);
    const cancelFocused = document.activeElement === $('cancel-send');
    showWorking();
    if (cancelFocused) input.focus();
  }
  // The editor took the message: what was sent leaves the composer, anything typed since stays.
  function sendTaken(pending) {
    if (!pending || pending !== state.pendingSend) return;
    endPending(pending, '');
    if (input.value.startsWith(pending.typed)) input.value = input.value.slice(pending.typed.length).replace(/^\s+/, '');
    state.refs = state.refs.filter((r) => !pending.refs.includes(r));
    state.images = state.images.filter((i) => !pending.images.includes(i));
    renderChips();
    saveTabs();
  }
  function sendFailed(pending, reason) {
    if (!pending || pending !== state.pendingSend) return;
    endPending(pending, 'Not sent: ' + reason);
  }
  function setSendStatus(text, kind) { const s = $('send-status'); s.textContent = text; s.hidden = !text; s.className = kind || ''; }
  function renderChips() {
    const box = $('chips');
    box.textContent = '';
    state.refs.forEach((r, i) => {
      const c = box.appendChild(el('span', 'chip', '@' + r.name));
      c.title = r.path;
      c.appendChild(button('×', () => { state.refs.splice(i, 1); renderChips(); }));
    });
    state.images.forEach((img, i) => {
      const c = box.appendChild(el('span', 'chip'));
      const pic = el('img'); pic.src = 'data:' + img.media_type + ';base64,' + img.data; pic.alt = 'pasted image';
      c.appendChild(pic);
      c.appendChild(button('×', () => { state.images.splice(i, 1); renderChips(); }));
    });
  }
  const mention = { start: -1, items: [], active: 0, seq: 0 };
  function mentionQuery() {
    const upto = input.value.slice(0, input.selectionStart);
    const m = /(^|\s)@([^\s@]*)$/.exec(upto);
    return m ? { start: upto.length - m[2].length - 1, query: m[2] } : null;
  }
  function updateMentions() {
    const q = mentionQuery();
    const popup = $('mention-popup');
    if (!q) { popup.hidden = true; mention.start = -1; ++mention.seq; return; }
    mention.start = q.start;
    const seq = ++mention.seq;
    call('searchassets', q.query, '').then((list) => {
      // Only the answer to what the composer still holds: an answer that comes after the pick (or the send) would
      // open the picker again over the page, and the next Enter or click would pick from it.
      const now = mentionQuery();
      if (seq !== mention.seq || !now || now.start !== q.start || now.query !== q.query) return;
      mention.items = parseJson(list, []) || [];
      mention.active = 0;
      popup.textContent = '';
      mention.items.forEach((a, i) => {
        const row = popup.appendChild(el('div', i === 0 ? 'active' : '', a.name));
        row.appendChild(el('span', 'cls', a.class + ' · ' + a.path));
        row.addEventListener('mousedown', (ev) => { ev.preventDefault(); pickMention(i); });
      });
      popup.hidden = mention.items.length === 0;
    });
  }
  function pickMention(i) {
    const a = mention.items[i];
    if (!a) return;
    const before = input.value.slice(0, mention.start), after = input.value.slice(input.selectionStart);
    input.value = before + '@' + a.name + ' ' + after;
    ++mention.seq;
    if (!state.refs.some((r) => packageOf(r.path) === packageOf(a.path))) state.refs.push(a);
    $('mention-popup').hidden = true;
    renderChips();
    input.focus();
  }
  function moveMention(delta) {
    const rows = $('mention-popup').children;
    if (!rows.length) return;
    rows[mention.active].classList.remove('active');
    mention.active = (mention.active + delta + rows.length) % rows.length;
    rows[mention.active].classList.add('active');
  }
  input.addEventListener('input', updateMentions);
  input.addEventListener('keydown', (ev) => {
    const popupOpen = !$('mention-popup').hidden;
    if (popupOpen && (ev.key === 'ArrowDown' || ev.key === 'ArrowUp')) { ev.preventDefault(); moveMention(ev.key === 'ArrowDown' ? 1 : -1); return; }
    if (popupOpen && (ev.key === 'Enter' || ev.key === 'Tab')) { ev.preventDefault(); pickMention(mention.active); return; }
    if (ev.key === 'Enter' && !ev.shiftKey && !ev.isComposing) { ev.preventDefault(); send(); return; }
    if (ev.key === 'Escape') { ev.preventDefault(); if (popupOpen) $('mention-popup').hidden = true; else escape(); }
  });
  document.addEventListener('keydown', (ev) => { if (ev.key === 'Escape' && ev.target !== input) escape(); });
  // Esc takes back a message on its way, else stops the run.
  function escape() { if (state.pendingSend && !state.running) cancelSend(); else stop(); }
  input.addEventListener('paste', (ev) => {
    const items = (ev.clipboardData && ev.clipboardData.items) || [];
    let found = false;
    for (const item of items) {
      if (item.kind !== 'file' || !/^image\/(png|jpeg|gif|webp)$/.test(item.type)) continue;
      found = true;
      const reader = new FileReader();
      reader.onload = () => { const [head, data] = String(reader.result).split(','); state.images.push({ media_type: head.slice(5, head.indexOf(';')), data }); renderChips(); };
      reader.readAsDataURL(item.getAsFile());
    }
    if (found) { ev.preventDefault(); return; }
    // Native clipboards the browser cannot read (an image copied in another program) go through the editor.
    if (!ev.clipboardData || !ev.clipboardData.getData('text')) call('getclipboardimage');
  });
  $('send-button').addEventListener('click', () => send());
  $('steer-button').addEventListener('click', () => send('steer'));
  $('stop-button').addEventListener('click', stop);
  $('cancel-send').addEventListener('click', cancelSend);

  // ---- Sessions and tabs -----------------------------------------------------------------------------------
  // In a narrow panel the history opens over the chat (see the style) and closes once a conversation is picked.
  const narrowPanel = matchMedia('(max-width: 699px)');
  function saveTabs() { call('savetabstate', JSON.stringify({ session: state.sessionId, draft: input.value })); }
  // The history is a list of buttons: Tab and the arrow keys move through it, Enter opens a conversation, Delete
  // asks to delete it, Esc closes the drawer.
  function refreshSessions() {
    return call('listsessions').then((list) => {
      const ul = $('session-list');
      const focusedId = ul.contains(document.activeElement) ? document.activeElement.closest('li').dataset.id : null;
      ul.textContent = '';
      for (const s of parseJson(list, []) || []) {
        if (!isObject(s)) continue;
        const li = ul.appendChild(el('li', s.id === state.sessionId ? 'current' : ''));
        li.dataset.id = s.id;
        const open = li.appendChild(button('', () => { if (narrowPanel.matches) closeHistory(); resumeSession(s.id); }, 'open'));
        open.title = (s.title || '') + '\n' + (s.modified || '') + ' · ' + (s.model || '') + ' · $' + Number(s.cost_usd || 0).toFixed(4);
        if (s.id === state.sessionId) open.setAttribute('aria-current', 'true');
        open.append(el('span', 'title', s.title || s.id), el('span', 'meta', String(s.turn_count ?? '')));
        const remove = li.appendChild(button('×', () => deleteSession(s.id), 'danger'));
        remove.title = 'Delete this conversation';
        remove.setAttribute('aria-label', 'Delete ' + (s.title || s.id));
        if (s.id === focusedId) open.focus();
      }
    });
  }
  function deleteSession(id) {
    if (!confirm('Delete this conversation?')) return;
    call('deletesession', id).then(refreshSessions).then(() => { if (!$('history').contains(document.activeElement)) focusSessionRow(); });
  }
  const sessionButtons = () => [...$('session-list').querySelectorAll('button.open')];
  function focusSessionRow() {
    const rows = sessionButtons();
    const row = rows.find((b) => b.closest('li').classList.contains('current')) || rows[0] || $('new-session');
    row.focus();
  }
  $('session-list').addEventListener('keydown', (ev) => {
    const row = ev.target.closest('li');
    if (!row) return;
    const rows = sessionButtons();
    const at = rows.indexOf(row.querySelector('button.open'));
    const step = { ArrowDown: 1, ArrowUp: -1 }[ev.key];
    if (step) { ev.preventDefault(); (rows[at + step] || rows[at]).focus(); }
    else if (ev.key === 'Home' || ev.key === 'End') { ev.preventDefault(); rows.at(ev.key === 'Home' ? 0 : -1).focus(); }
    else if (ev.key === 'Delete') { ev.preventDefault(); deleteSession(row.dataset.id); }
  });
  function openHistory() { $('history').hidden = false; refreshSessions().then(focusSessionRow); }
  function closeHistory() {
    const hadFocus = $('history').contains(document.activeElement);
    $('history').hidden = true;
    if (hadFocus) $('open-history').focus();
  }
  $('history').addEventListener('keydown', (ev) => { if (ev.key === 'Escape') { ev.preventDefault(); ev.stopPropagation(); closeHistory(); } });
  function restoreSession(id) { if (state.sessionId === id && !conv.firstChild) openConversation(id); }
  function resumeSession(id) {
    state.sessionId = id;
    call('setsessionid', id);
    saveTabs();
    return openConversation(id).finally(() => {
      refreshSessionsIfOpen();
      call('requestdiffstate');
    });
  }
  $('open-history').addEventListener('click', () => { if ($('history').hidden) openHistory(); else closeHistory(); });
  $('close-history').addEventListener('click', closeHistory);
  $('new-session').addEventListener('click', () => {
    call('newsession');
    state.sessionId = '';
    clearConversation();
    showTodos([]);
    $('usage').textContent = '';
    refreshSessions();
    saveTabs();
  });

  // ---- Model and reasoning ---------------------------------------------------------------------------------
  function loadModels() {
    Promise.all([call('getavailablemodels'), call('getmodel'), call('getthinkingmode'), call('geteffortlevel'), call('getfastmode')]).then(([list, model, thinking, effort, fast]) => {
      state.models = parseJson(list, []) || [];
      const picker = $('model-picker');
      picker.textContent = '';
      for (const m of state.models) picker.appendChild(new Option(m.display_name || m.alias, m.model_id));
      if (model) picker.value = model;
      if (thinking) $('thinking-picker').value = thinking;
      if (effort) $('effort-picker').value = effort;
      $('fast-mode').checked = fast === 'on';
    });
  }
  $('model-picker').addEventListener('change', (ev) => {
    call('setmodel', ev.target.value).then((id) => { if (!id) addNotice('Unknown model.', 'error'); checkApiKey(); });
  });
  $('thinking-picker').addEventListener('change', (ev) => call('setthinkingmode', ev.target.value));
  $('effort-picker').addEventListener('change', (ev) => call('seteffortlevel', ev.target.value));
  $('fast-mode').addEventListener('change', (ev) => call('setfastmode', ev.target.checked ? 'on' : 'off'));

  // ---- API key ---------------------------------------------------------------------------------------------
  let keyNotice = null;
  function checkApiKey() {
    call('hasapikey').then((has) => {
      if (keyNotice) { keyNotice.remove(); keyNotice = null; }
      if (has !== false) return;
      const field = el('input'); field.type = 'password'; field.placeholder = 'API key'; field.id = 'api-key-input';
      const save = button('Save key', () => {
        call('setapikey', field.value).then((ok) => { if (ok) { keyNotice.remove(); keyNotice = null; addNotice('API key saved.'); } else addNotice('The key was not accepted.', 'error'); });
      }, 'primary');
      save.id = 'api-key-save';
      // The key window is the editor's; a browser tab cannot show it, and the field here does the same.
      const keystore = inBrowserTab ? [] : [button('Keystore…', () => call('opensettings'))];
      keyNotice = addNotice('No API key is set for the selected model\'s provider.', 'warn', [field, save, ...keystore]);
      showStoredKeyProblem(keyNotice);
    });
  }
  // A stored key that could not be read (a damaged file, or one written for another user) was set aside at start:
  // the key screen says why the key is gone, not only that it is missing.
  function showStoredKeyProblem(notice) {
    call('getstoredkeystatus').then((text) => {
      const k = parseJson(text, null);
      if (!k || !k.problem || !notice.isConnected) return;
      notice.querySelector('.text').textContent = 'The stored API key could not be read: ' + k.path + ' ' + k.problem + '.'
        + (k.set_aside_as ? ' It was kept as ' + k.set_aside_as + '.' : '') + ' Enter the key again.';
    });
  }

  // ---- Gates: sign-in, agreement, telemetry consent --------------------------------------------------------
  function showGate(build) {
    const gate = $('gate');
    gate.textContent = '';
    gate.hidden = !build;
    scroller.hidden = !!build;
    $('composer').hidden = !!build;
    if (build) build(gate);
  }
  // The usage-data notice asks when the backend has said that the user has not acknowledged it. A consent that
  // is not known (the account check failed) never keeps the user from the chat.
  const consentNoticeDue = (s) => s.eulaAccepted && s.hasSession && s.consentKnown && !s.consented && !state.gateDismissed.consent;
  function updateGate(s) {
    if (!s.eulaAccepted) return showGate((g) => {
      g.appendChild(el('h2', '', 'End-user agreement'));
      g.appendChild(el('p', '', 'Please read and accept the agreement (version ' + s.eulaVersion + ') to use Orvane.'));
      const accept = button('Accept', acceptAgreement, 'primary');
      g.append(button('Read the agreement', () => openWebPage(s.eulaUrl)), ' ', accept);
      showSettingsFileProblem(g, accept);
    });
    if (!s.hasSession) return showGate((g) => {
      g.appendChild(el('h2', '', 'Sign in to Orvane'));
      const status = g.appendChild(el('p', '', 'Sign in with your browser to continue.'));
      status.id = 'login-status';
      g.appendChild(button('Sign in', startLogin, 'primary'));
    });
    if (consentNoticeDue(s)) return showGate((g) => {
      g.appendChild(el('h2', '', 'Usage data'));
      g.appendChild(el('p', '', 'Orvane sends usage data and error reports to improve the product.'));
      g.appendChild(button('Acknowledge', () => call('accepttelemetryconsent'), 'primary'));
    });
    showGate(null);
  }
  // The agreement is recorded in the settings file: one that cannot be read is named here, and accepting sets it
  // aside (kept beside itself) and goes on from the default settings.
  function showSettingsFileProblem(gate, accept) {
    call('getsettingsfilestatus').then((text) => {
      const f = parseJson(text, null);
      if (!f || !f.problem || !gate.contains(accept)) return;
      const p = gate.appendChild(el('p', '', 'Your settings file ' + f.path + ' ' + f.problem
        + '. Accepting sets it aside (it is kept beside itself) and starts from the default settings.'));
      p.id = 'settings-file-problem';
      accept.textContent = 'Set it aside and accept';
    });
  }
  function acceptAgreement() {
    call('accepteula').then((ok) => call('getsettingsfilestatus').then((text) => {
      const f = parseJson(text, null) || {};
      if (!ok) addNotice('The agreement could not be recorded: ' + (f.error || 'the settings file could not be written') + '.', 'error');
      else if (f.set_aside_as && f.set_aside_as !== state.keptSettingsFile) {
        state.keptSettingsFile = f.set_aside_as;
        addNotice('Your settings file could not be read; it was kept as ' + f.set_aside_as + '.', 'warn');
      }
    }));
  }
  function startLogin() { setLoginStatus('Starting sign-in…'); call('beginorvanelogin'); }
  function stopLoginPolling() { if (state.loginTimer) clearTimeout(state.loginTimer); state.loginTimer = 0; }
  function pollLogin() {
    const l = state.login;
    if (!l) return;
    if (Date.now() > l.expires) { stopLoginPolling(); setLoginStatus('The sign-in code expired. Start again.'); return; }
    call('pollorvanelogin', l.code);
    state.loginTimer = setTimeout(pollLogin, l.interval);
  }
  // The sign-in page's address is shown as well: a browser tab cannot open it by itself (pop-ups need a click).
  function setLoginStatus(text, code, url) {
    const s = $('login-status');
    if (!s) return;
    s.textContent = text;
    if (code) { s.appendChild(el('br')); s.appendChild(el('span', 'code', code)); }
    if (/^https?:\/\//i.test(url || '')) {
      const link = el('a', 'verification-url', url);
      link.href = url;
      s.append(el('br'), 'Sign-in page: ', link);
    }
  }

  // The header's account button acts on the account state of the moment it is clicked. Signing in comes after the
  // agreement: while the agreement screen shows, the button is not offered.
  function updateAccount(s) {
    $('account-button').textContent = s.hasSession ? (s.email || 'Signed in') : 'Sign in';
    $('account-button').hidden = !s.eulaAccepted;
  }
  $('account-button').addEventListener('click', () => {
    const s = state.initial;
    if (!s || !s.eulaAccepted) return;
    if (!s.hasSession) { startLogin(); return; }
    if (!confirm('Sign out of ' + (s.email || 'Orvane') + '?')) return;
    call('orvanelogout');
    showAccountState(Object.assign({}, s, { hasSession: false, email: '' }));
  });

  // ---- Change review ---------------------------------------------------------------------------------------
  function showReview(build) { const r = $('review'); r.textContent = ''; r.hidden = !build; if (build) build(r); }

  // ---- Project context onboarding --------------------------------------------------------------------------
  function checkProjectContext() {
    call('getprojectcontextstatus').then((text) => {
      const s = parseJson(text, null);
      if (!s || s.has_context || s.onboarding_dismissed) return;
      const n = addNotice('This project has no AGENTS.md with project context for the assistant.', '', [
        button('Create', () => call('initprojectcontext').then((r) => { n.remove(); const o = parseJson(r, {}); if (o.message) addNotice(o.message); })),
        ...(s.importable && s.importable.length ? [button('Import…', () => importSources(n))] : []),
        button('Don\'t ask again', () => { call('dismissonboarding'); n.remove(); })]);
    });
  }
  function importSources(n) {
    call('getimportsources').then((text) => {
      const s = parseJson(text, {}) || {};
      const ids = (s.sources || []).map((x) => x.id);
      call('importsources', JSON.stringify(ids)).then((r) => { n.remove(); const o = parseJson(r, {}); if (o.message) addNotice(o.message, o.status === 'failed' ? 'error' : ''); });
    });
  }

  // ---- Callbacks from native code --------------------------------------------------------------------------
  function showAccountState(s) {
    state.initial = s;
    updateAccount(s);
    updateGate(s);
  }
  window.onInitialState = function (focused, serverRunning, hasKey, modelName, thinkingMode, thinkingName, budget, effort,
    hasSession, email, eulaAccepted, eulaUrl, eulaVersion, consentKnown, consented, runActive) {
    // The editor binds the bridge once the page has loaded and sends this state right after: the first one is
    // the moment the bridge can be called.
    if (!state.initial) start();
    const s = { focused, serverRunning, hasKey, modelName, thinkingMode, thinkingName, budget, effort, hasSession, email, eulaAccepted, eulaUrl, eulaVersion, consentKnown, consented };
    window.onBlueprintChanged(focused);
    state.serverRunning = !!serverRunning;
    state.editorReached = true;
    showServerDot();
    if (thinkingMode) $('thinking-picker').value = thinkingMode;
    if (effort) $('effort-picker').value = effort;
    // A page loaded again during a run queues and steers like the page that started it.
    if (typeof runActive === 'boolean') setRunning(runActive);
    showAccountState(s);
    // The editor answers a refused send with this state; its gates say why.
    if (state.pendingSend && (!eulaAccepted || !hasSession)) sendFailed(state.pendingSend, eulaAccepted ? 'sign in to Orvane first; the message is kept for then.' : 'accept the agreement first; the message is kept for then.');
    if (!hasKey) checkApiKey(); else if (keyNotice) { keyNotice.remove(); keyNotice = null; }
  };
  window.onBlueprintChanged = function (path) {
    state.focused = path || '';
    // The name fits a narrow panel; the whole path is in the tooltip.
    $('focused-bp').textContent = state.focused ? 'Focused: ' + state.focused.split('.')[0].split('/').pop() : '';
    $('focused-bp').title = state.focused;
  };
  window.onAgentStarted = function () { state.current = null; setRunning(true); };
  window.onAgentStopped = function (queuedNext) {
    state.current = null;
    closeOpenQuestions();
    state.stopAsked = false;
    setRunning(!!queuedNext);
    refreshSessionsIfOpen();
  };
  window.onUserMessageBroadcast = function (text) {
    addUser(shownUserText(String(text)));
    if (state.pendingSend && state.pendingSend.text === text) sendTaken(state.pendingSend);
  };
  window.onAgentEvent = function (type, ev) { handleEvent(type, ev); };
  window.onSessionIdAssigned = function (id) { state.sessionId = id; saveTabs(); refreshSessionsIfOpen(); };
  window.onQueueState = function (items) {
    showQueue(items);
    const pending = state.pendingSend;
    if (pending && pending.queued && state.queue.some((item) => item && item.text === pending.text)) sendTaken(pending);
  };
  window.onDiffReady = function (count, _, blueprint) {
    const where = blueprint ? ' to ' + blueprint : '';
    showReview((r) => {
      r.appendChild(el('span', 'grow', count === 1 ? '1 change' + where + ' by the agent awaits your review.' : count + ' changes' + where + ' by the agent await your review.'));
      r.append(button('Accept', () => call('acceptchanges'), 'primary'), button('Reject', () => call('rejectchanges'), 'danger'));
    });
  };
  window.onDiffResolved = function (outcome, canReapply, blueprint, kept) {
    const rejected = blueprint ? 'Changes to ' + blueprint + ' rejected.' : 'Changes rejected.';
    // Reject takes back graph nodes, links and pin values only: say what else the run changed and still stands.
    const left = outcome === 'rejected' && Array.isArray(kept) && kept.length ? ' Not undone: ' + kept.join(', ') + '.' : '';
    if (outcome === 'rejected' && canReapply) {
      showReview((r) => { r.appendChild(el('span', 'grow', rejected + left)); r.appendChild(button('Re-apply', () => call('reapplychanges'))); });
      return;
    }
    showReview(null);
    if (left) addNotice(rejected + left);
    if (outcome === 'blueprint_missing') addNotice('The reviewed Blueprint no longer exists, so its changes could not be undone or re-applied.');
  };
  window.onOrvaneLoginResult = function (r) {
    r = parseJson(r, {}) || {};
    if (r.error) { setLoginStatus('Sign-in failed: ' + r.error); addNotice('Sign-in failed: ' + r.error, 'error'); return; }
    state.login = { code: r.code, interval: Math.max(1, Number(r.poll_interval_seconds) || 5) * 1000, expires: Date.now() + (Number(r.expires_in_seconds) || 600) * 1000 };
    if (inBrowserTab) setLoginStatus('Open the sign-in page below and confirm this number there, then come back here.', r.confirm_number || r.code, r.verification_url);
    else {
      setLoginStatus('Confirm the number below on the sign-in page that opened in your browser, then come back here.', r.confirm_number || r.code, r.verification_url);
      if (r.verification_url) call('openinbrowser', r.verification_url);
    }
    stopLoginPolling();
    state.loginTimer = setTimeout(pollLogin, state.login.interval);
  };
  window.onOrvaneLoginPollResult = function (r) {
    r = parseJson(r, {}) || {};
    if (r.status === 'pending' || !r.status) return;
    stopLoginPolling();
    state.login = null;
    if (r.status === 'claimed') setLoginStatus('Signed in as ' + (r.email || '') + '.');
    else if (r.status === 'expired') setLoginStatus('The sign-in code expired. Start again.');
    else if (r.status === 'not_found') setLoginStatus('The sign-in code is unknown. Start again.');
    else setLoginStatus('Sign-in failed: ' + (r.error || 'unknown error'));
  };
  window.onTelemetryConsentResult = function (ok) {
    if (!ok) { state.gateDismissed.consent = true; addNotice('Could not record the acknowledgement; it will be asked again later.', 'warn'); if (state.initial) updateGate(state.initial); }
  };
  window.onUpdateCheckResult = function (u) {
    u = parseJson(u, {}) || {};
    if (u.error || !u.hasUpdate) return;
    const actions = [];
    if (u.hasMatchingAsset && u.url) actions.push(button('Install', (ev) => { ev.target.disabled = true; ev.target.textContent = 'Installing…'; call('installupdate', u.url); }, 'primary'));
    addNotice('Orvane ' + u.latest + ' is available (you have ' + u.current + ').' + (u.notes ? ' ' + u.notes : ''), 'update', actions);
  };
  window.onUpdateInstallResult = function (r) {
    r = parseJson(r, {}) || {};
    if (r.ok) addNotice('The update is installed. Restart the editor to use it.', '', [button('Restart editor', () => call('restarteditor'), 'primary')]);
    else addNotice('The update could not be installed: ' + (r.error || 'unknown error'), 'error');
  };
  window.onClipboardImage = function (img) {
    img = parseJson(img, {}) || {};
    call('readimagebase64', img.filename).then((data) => { if (data) { state.images.push({ media_type: 'image/png', data }); renderChips(); } });
  };
  window.onClipboardImageEmpty = function () {};
  // A setting the editor could not save keeps its old value: the pickers show that value again.
  window.onSettingsNotSaved = function (message) { addNotice(message, 'error'); loadModels(); };
  function refreshSessionsIfOpen() { if (!$('history').hidden) refreshSessions(); }

  // ---- Start -----------------------------------------------------------------------------------------------
  function start() {
    loadModels();
    call('loadtabstate').then((text) => {
      const t = parseJson(text, null);
      if (!isObject(t)) return;
      if (typeof t.draft === 'string' && t.draft && !input.value) input.value = t.draft;
      if (typeof t.session !== 'string' || !t.session) return;
      state.sessionId = t.session;
      call('setsessionid', t.session);
      // The remembered conversation comes in once the page is up, so that a long one never holds up its start.
      requestIdleCallback(() => restoreSession(t.session), { timeout: 500 });
    });
    call('getqueuejson').then((q) => { if (q) showQueue(q); });
    call('requestdiffstate');
    call('getserverstatus').then((on) => { if (on !== undefined) { state.serverRunning = !!on; showServerDot(); } });
    Promise.all([call('iscodexnoticeseen'), call('getmodel')]).then(([seen, model]) => {
      if (seen === false && /codex/i.test(model || '')) addNotice('Codex models run through the local Codex proxy.', '', [button('Got it', () => call('markcodexnoticeseen'))]);
    });
    checkProjectContext();
    call('autocheckforupdate');
    input.focus();
  }
  window.orvaneChat = { state, handleEvent, renderMarkdown };
})();
