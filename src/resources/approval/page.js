"use strict";
(function () {
  const master = JSON.parse(document.getElementById("master-data").textContent);
  const audio = document.getElementById("audio");
  const $ = (id) => document.getElementById(id);
  const tracks = master.tracks;

  function el(tag, className, text) {
    const e = document.createElement(tag);
    if (className) e.className = className;
    if (text !== undefined) e.textContent = text;
    return e;
  }
  function clock(seconds) {
    // Before a track's start (in its pause) the time counts down to it, as on a CD player.
    const negative = seconds < -1e-6;
    const s = negative ? Math.ceil(-seconds - 1e-6) : Math.floor(seconds + 1e-6);
    return (negative ? "-" : "") + String(Math.floor(s / 60)).padStart(2, "0") + ":" + String(s % 60).padStart(2, "0");
  }
  function two(n) { return String(n).padStart(2, "0"); }

  // --- Facts of the disc -----------------------------------------------------------------------
  $("disc-title").textContent = master.title || master.masterName;
  $("disc-performer").textContent = master.performer;
  const facts = [["Running time", master.runningTime], ["Tracks", String(tracks.length)], ["UPC/EAN", master.upc || "none"]];
  if (master.job) facts.unshift(["Job", master.job]);
  facts.push(["Master", master.masterName]);
  for (const [name, value] of facts) {
    const d = el("div");
    d.append(el("dt", "", name), el("dd", "", value));
    $("facts").append(d);
  }

  // --- Track rows ------------------------------------------------------------------------------
  const levels = master.tracks.some((t) => t.loudness !== undefined);
  $("levels-head").hidden = !levels;
  const body = $("tracks").tBodies[0];
  const strips = [];
  tracks.forEach((t, i) => {
    const row = el("tr");
    row.dataset.track = t.number;
    const titleCell = el("td");
    titleCell.append(el("div", "title", t.title || "Track " + two(t.number)));
    if (t.performer) titleCell.append(el("div", "sub", t.performer));
    const indexes = t.indexes.length ? t.indexes.map((x) => two(x.number) + " " + x.time).join(", ") : "";
    const cells = [
      el("td", "num", two(t.number)),
      titleCell,
      el("td", t.isrc ? "code" : "none", t.isrc || "none"),
      el("td", "time code", t.start),
      el("td", "time code", t.length),
      el("td", indexes ? "code" : "none", indexes || "none"),
      el("td", "", t.preEmphasis ? "Yes" : "No"),
    ];
    if (levels) cells.push(el("td", "code", t.loudness.toFixed(1) + " LUFS / " + t.truePeak.toFixed(1) + " dBTP"));
    const stripCell = el("td", "strip");
    const canvas = el("canvas");
    canvas.width = 600; canvas.height = 34;
    stripCell.append(canvas);
    strips.push(canvas);
    cells.push(stripCell);
    row.append(...cells);
    row.addEventListener("click", (event) => {
      if (event.target === canvas) {
        const box = canvas.getBoundingClientRect();
        seek(t.startSeconds + (event.clientX - box.left) / box.width * t.lengthSeconds, true);
      } else {
        playTrack(i);
      }
    });
    body.append(row);
  });
  for (const d of master.dataTracks) {
    const row = el("tr", "data");
    row.dataset.track = d.number;
    row.append(el("td", "num", two(d.number)), el("td", "", "Data session (" + d.size + "): listed, not played"),
               el("td", "none", "none"), el("td", "time code", d.start), el("td", "time code", d.length),
               el("td", "none", ""), el("td", "", ""));
    body.append(row);
  }

  // --- Checksums and figures -------------------------------------------------------------------
  const sums = master.checksums;
  const sumRows = [["Audio image " + sums.audioImage + " (MD5)", sums.audioImageMD5]];
  if (sums.checksumFile) sumRows.push(["Checksum file " + sums.checksumFile + " (MD5)", sums.checksumFileMD5]);
  for (const [name, value] of sumRows) $("checksums").append(el("dt", "", name), el("dd", "", value));
  if (master.programme) {
    const p = master.programme;
    $("programme").append(el("p", "", "Whole programme: integrated loudness " + p.loudness.toFixed(1) + " LUFS, loudness range " +
      p.range.toFixed(1) + " LU, true peak " + p.truePeak.toFixed(1) + " dBTP."));
  }
  $("footer").textContent = "Made with " + master.madeBy + " on " + master.date +
    ". Everything on this page comes from this folder; nothing is loaded from the network.";

  // --- Overview images -------------------------------------------------------------------------
  const overview = $("overview");
  const levelsImage = new Image();
  function drawOverviews() {
    const h = master.stripHeight;
    overview.width = overview.clientWidth || 1200;
    const g = overview.getContext("2d");
    g.clearRect(0, 0, overview.width, overview.height);
    tracks.forEach((t, i) => {
      const x = t.startSeconds / master.totalSeconds * overview.width;
      const w = Math.max(1, t.lengthSeconds / master.totalSeconds * overview.width);
      g.fillStyle = i % 2 ? "#121a21" : "#0f161c";
      g.fillRect(x, 0, w, overview.height);
      g.drawImage(levelsImage, 0, i * h, levelsImage.width, h, x, 4, w, overview.height - 8);
      g.fillStyle = "#2c3a46";
      g.fillRect(x, 0, 1, overview.height);
      g.fillStyle = "#9aa7b4";
      g.font = "11px sans-serif";
      if (w > 18) g.fillText(two(t.number), x + 4, 13);
      const s = strips[i].getContext("2d");
      s.clearRect(0, 0, strips[i].width, strips[i].height);
      s.drawImage(levelsImage, 0, i * h, levelsImage.width, h, 0, 0, strips[i].width, strips[i].height);
    });
  }
  levelsImage.addEventListener("load", drawOverviews);
  levelsImage.src = master.levels;
  window.addEventListener("resize", () => { if (levelsImage.complete) drawOverviews(); });
  $("overview-box").addEventListener("click", (event) => {
    const box = overview.getBoundingClientRect();
    seek((event.clientX - box.left) / box.width * master.totalSeconds, true);
  });

  // --- Player ----------------------------------------------------------------------------------
  audio.src = master.audio;
  $("disc-length").textContent = clock(master.totalSeconds);

  // The track at a disc position: the last whose first row (its pause) has begun.
  function trackAt(seconds) {
    let found = 0;
    tracks.forEach((t, i) => { if (t.pauseSeconds <= seconds + 1e-6) found = i; });
    return found;
  }
  function seek(seconds, play) {
    audio.currentTime = Math.max(0, Math.min(seconds, master.totalSeconds));
    if (play) audio.play();
    show();
  }
  function playTrack(i) {
    if (i < 0 || i >= tracks.length) return;
    seek(tracks[i].startSeconds, true);
  }
  let shown = -1;
  function show() {
    const now = audio.currentTime;
    const i = trackAt(now);
    const t = tracks[i];
    $("track-number").textContent = two(t.number);
    $("track-time").textContent = clock(now - t.startSeconds);
    $("disc-time").textContent = clock(now);
    $("playhead").style.left = (now / master.totalSeconds * 100) + "%";
    $("play").innerHTML = audio.paused ? "&#9654;" : "&#10073;&#10073;";
    $("play").setAttribute("aria-label", audio.paused ? "Play" : "Pause");
    if (i !== shown) {
      shown = i;
      for (const row of body.rows) row.classList.toggle("playing", row.dataset.track === String(t.number) && !row.classList.contains("data"));
      const now = $("now-playing");
      now.textContent = "";
      now.append(el("b", "", t.title || "Track " + two(t.number)));
      if (t.performer) now.append(" \u2014 " + t.performer);
    }
  }
  function previous() {
    const i = trackAt(audio.currentTime);
    playTrack(audio.currentTime - tracks[i].startSeconds > 2 || i === 0 ? i : i - 1);
  }
  function next() {
    const i = trackAt(audio.currentTime);
    if (audio.currentTime < tracks[i].startSeconds) playTrack(i); else playTrack(i + 1);
  }
  function toggle() { if (audio.paused) audio.play(); else audio.pause(); }
  for (const event of ["timeupdate", "play", "pause", "seeked", "loadedmetadata"]) audio.addEventListener(event, show);
  // The media element tells its time only four times a second: the clock follows it more closely.
  let ticking = 0;
  audio.addEventListener("play", () => { clearInterval(ticking); ticking = setInterval(show, 50); });
  audio.addEventListener("pause", () => clearInterval(ticking));
  $("play").addEventListener("click", toggle);
  $("previous").addEventListener("click", previous);
  $("next").addEventListener("click", next);

  let typed = "", typedTimer = 0;
  document.addEventListener("keydown", (event) => {
    const target = event.target;
    if (target instanceof HTMLInputElement || target instanceof HTMLTextAreaElement || event.ctrlKey || event.metaKey || event.altKey) return;
    if (event.key === " ") { toggle(); event.preventDefault(); }
    else if (event.key === "ArrowLeft") { previous(); event.preventDefault(); }
    else if (event.key === "ArrowRight") { next(); event.preventDefault(); }
    else if (/^[0-9]$/.test(event.key)) {
      typed = (typed + event.key).slice(-2);
      clearTimeout(typedTimer);
      const wanted = Number(typed);
      const i = tracks.findIndex((t) => t.number === wanted);
      if (i >= 0) playTrack(i);
      typedTimer = setTimeout(() => { typed = ""; }, 900);
    }
  });
  show();

  // --- Approval --------------------------------------------------------------------------------
  function now() {
    const d = new Date();
    const offset = -d.getTimezoneOffset();
    const sign = offset < 0 ? "-" : "+";
    return d.getFullYear() + "-" + two(d.getMonth() + 1) + "-" + two(d.getDate()) + " " + two(d.getHours()) + ":" +
      two(d.getMinutes()) + " (UTC" + sign + two(Math.floor(Math.abs(offset) / 60)) + ":" + two(Math.abs(offset) % 60) + ")";
  }
  function approvalText() {
    const lines = ["MASTER APPROVAL", ""];
    if (master.job) lines.push("Job: " + master.job);
    lines.push("Master: " + master.masterName);
    lines.push("Disc: " + (master.title || "(no title)") + (master.performer ? " / " + master.performer : ""));
    lines.push("UPC/EAN: " + (master.upc || "none"));
    lines.push("Running time: " + master.runningTime);
    lines.push("Tracks: " + tracks.length, "");
    for (const t of tracks)
      lines.push((two(t.number) + "  " + t.start + "  " + (t.isrc || "no ISRC     ") + "  " + (t.title || "") +
                  (t.performer ? " / " + t.performer : "")).trimEnd());
    for (const d of master.dataTracks) lines.push(two(d.number) + "  " + d.start + "  data session");
    lines.push("");
    lines.push("Audio image MD5 (" + sums.audioImage + "): " + sums.audioImageMD5);
    if (sums.checksumFile) lines.push("Checksum file MD5 (" + sums.checksumFile + "): " + sums.checksumFileMD5);
    lines.push("");
    lines.push("Approved by: " + $("approver").value.trim());
    lines.push("Date: " + now());
    lines.push("Remarks:");
    lines.push($("remarks").value.trim() || "none");
    return lines.join("\n");
  }
  function compose() {
    const text = approvalText();
    $("approval-text").value = text;
    const subject = "Approval of " + (master.title || master.masterName) + (master.job ? " (job " + master.job + ")" : "");
    $("mail").href = "mailto:?subject=" + encodeURIComponent(subject) + "&body=" + encodeURIComponent(text);
    $("copy-state").textContent = "";
  }
  $("approver").addEventListener("input", compose);
  $("remarks").addEventListener("input", compose);
  $("copy").addEventListener("click", () => {
    const box = $("approval-text");
    compose();
    box.select();
    const done = () => { $("copy-state").textContent = "Copied. Paste it into your reply to the studio."; };
    if (navigator.clipboard && window.isSecureContext)
      navigator.clipboard.writeText(box.value).then(done, () => { document.execCommand("copy"); done(); });
    else { document.execCommand("copy"); done(); }
  });
  compose();
})();
