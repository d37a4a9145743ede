// The page of `quellomark view`: plays the evaluated motion of every Quellomark instance of a
// scene in 3D, over the skeleton of all the scene's bones. Everything it needs is in the page
// itself: the motion (scripts #qm-scene, #qm-motion and #qm-skeleton) and three.js (the scripts
// of class qm-library), so it opens from disk offline.

const byId = (id) => document.getElementById(id);

// Where the command writes them: the layout of one record of the motion, in floats.
const RECORD = { joints: 0, controller: 15, keys: 18, rotation: 22, endToController: 25, reach: 26, cap: 27, region: 28 };
const JOINTS = 5; // root, upper bone, middle bone (elbow), end item (wrist), the end bone's tip
const KEY_NAMES = ['AngleArm1', 'AngleArm2', 'ZPosArm2', 'ZPosArm3'];
const REGIONS = {
  '-1': { name: 'unbound', text: 'not bound: nothing solved', color: 0x8c8c8c },
  0: { name: 'bent', text: 'bent: the controller is within reach', color: 0x4e79a7 },
  1: { name: 'soft', text: 'soft: lengthening, still softly bent', color: 0x59a14f },
  2: { name: 'stretching', text: 'stretching: lengthening straight', color: 0xf28e2b },
  3: { name: 'capped', text: 'capped: out of reach, the limb falls short', color: 0xe15759 },
};
const COLORS = {
  joint: 0x26262b, controller: 0xb07aa1, plane: 0xedc948, stage: 0xf4f4f6, grid: 0xc8c8d0, gridCenter: 0x9a9aa6,
  skeleton: 0x76838f, skeletonJoint: 0x4a5560,
};
// Above this many bones the joints' names start hidden: they would cover the picture.
const NAMED_BONES = 60;

function showMessage(text) {
  const box = byId('message');
  box.textContent = text;
  box.hidden = false;
}

// A name as plain text that leaves the text around it as it is, where CSS cannot isolate it (an
// option's text, the document's title): between U+2068 and U+2069. A U+2069 of the name's own that
// would close the isolate early is dropped; it shows nothing.
function isolated(name) {
  let open = 0;
  let text = '';
  for (const c of name) {
    if (c === '\u2066' || c === '\u2067' || c === '\u2068') {
      ++open;
    } else if (c === '\u2069') {
      if (open === 0) continue;
      --open;
    }
    text += c;
  }
  return `\u2068${text}\u2069`;
}

function base64Bytes(text) {
  const clean = text.trim();
  if (typeof Uint8Array.fromBase64 === 'function') return Uint8Array.fromBase64(clean);
  const binary = atob(clean);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

// The library's modules import each other by file name; each is given the blob URLs of those
// it imports, in the order the page holds them (every module after its imports).
async function loadThree() {
  const urls = new Map();
  const decoder = new TextDecoder();
  for (const script of document.querySelectorAll('script.qm-library')) {
    const text = decoder.decode(base64Bytes(script.textContent)).replace(
      /(\b(?:from|import)\s*)(['"])([^'"\n]+)\2/g,
      (whole, keyword, quote, specifier) => {
        const url = urls.get(specifier === 'three' ? 'three' : specifier.replace(/^\.\//, ''));
        return url ? keyword + JSON.stringify(url) : whole;
      });
    urls.set(script.dataset.module, URL.createObjectURL(new Blob([text], { type: 'text/javascript' })));
  }
  const load = (name) => {
    if (!urls.has(name)) throw new Error(`the page lacks the library module ${name}`);
    return import(urls.get(name));
  };
  const THREE = await load('three');
  const { LineSegments2 } = await load('LineSegments2.js');
  const { LineSegmentsGeometry } = await load('LineSegmentsGeometry.js');
  const { LineMaterial } = await load('LineMaterial.js');
  const { OrbitControls } = await load('OrbitControls.js');
  return { THREE, LineSegments2, LineSegmentsGeometry, LineMaterial, OrbitControls };
}

function loadMotion() {
  const scene = JSON.parse(byId('qm-scene').textContent);
  if (scene.format !== 'quellomark-view' || scene.version !== 1)
    throw new Error('this page holds no motion of a form it can read');
  const bytes = base64Bytes(byId('qm-motion').textContent);
  const values = new Float32Array(bytes.buffer, bytes.byteOffset, bytes.byteLength / 4);
  const expected = scene.times.length * scene.rigs.length * scene.recordSize;
  if (scene.recordSize !== 29 || values.length !== expected)
    throw new Error(`the page's motion holds ${values.length} numbers where ${expected} were expected`);
  const joints = scene.joints || [];
  const skeletonBytes = base64Bytes(byId('qm-skeleton')?.textContent || '');
  const skeleton = new Float32Array(skeletonBytes.buffer, skeletonBytes.byteOffset, skeletonBytes.byteLength / 4);
  if (skeleton.length !== scene.times.length * joints.length * 3)
    throw new Error(`the page's skeleton holds ${skeleton.length} numbers where ${scene.times.length * joints.length * 3} were expected`);
  return { scene, values, joints, skeleton };
}

// Texts as the command's tables write them.
const fixed = (value, decimals) => (Number.isFinite(value) ? (Object.is(value, -0) ? 0 : value).toFixed(decimals).replace(/^-(0\.0*)$/, '$1') : '-');
const degrees = (radians, decimals) => (Number.isFinite(radians) ? `${fixed((radians * 180) / Math.PI, decimals)}\u00b0` : '-');
function frameText(time, fps) {
  const frame = time * fps;
  const whole = Math.round(frame);
  return Math.abs(frame - whole) <= 1e-9 * Math.max(1, Math.abs(frame)) ? String(whole) : frame.toFixed(2);
}

class View {
  constructor(lib, motion) {
    this.lib = lib;
    this.scene = motion.scene;
    this.values = motion.values;
    this.times = this.scene.times;
    this.rigCount = this.scene.rigs.length;
    // Every bone of the scene: names, the joint each hangs from (-1: none), x, y, z per time.
    this.bones = { names: motion.joints.map((j) => j.name), parents: motion.joints.map((j) => j.parent), values: motion.skeleton };
    this.boneCount = this.bones.names.length;
    this.showNames = this.boneCount <= NAMED_BONES;
    this.frame = 0;
    this.rig = 0;
    this.showAll = this.rigCount > 1;
    this.playing = false;
    this.speed = 1;
    this.buildScene();
    this.buildControls();
    if (this.rigCount > 0) this.selectRig(0);
    else this.setFrame(0);
    this.resetCamera();
    // The page says it is ready only once its picture is there, for whoever captures it then.
    this.draw();
  }

  // Where the bone's joint is at the frame: the offset of its x in the skeleton's numbers.
  boneOffset(frame, bone) {
    return (frame * this.boneCount + bone) * 3;
  }

  bonePoint(offset, target) {
    const v = this.bones.values;
    return target.set(v[offset], v[offset + 1], -v[offset + 2]);
  }

  hasBonePoint(offset) {
    const v = this.bones.values;
    return Number.isFinite(v[offset]) && Number.isFinite(v[offset + 1]) && Number.isFinite(v[offset + 2]);
  }

  record(frame, rig) {
    return (frame * this.rigCount + rig) * this.scene.recordSize;
  }

  // The host's axes are left-handed (Y up, Z away from the front view); three.js's are
  // right-handed. Mirroring Z keeps the motion as the host shows it.
  point(offset, target) {
    const v = this.values;
    return target.set(v[offset], v[offset + 1], -v[offset + 2]);
  }

  hasPoint(offset) {
    const v = this.values;
    return Number.isFinite(v[offset]) && Number.isFinite(v[offset + 1]) && Number.isFinite(v[offset + 2]);
  }

  shownRigs() {
    return this.showAll ? [...Array(this.rigCount).keys()] : [this.rig];
  }

  buildScene() {
    const { THREE, LineSegments2, LineSegmentsGeometry, LineMaterial } = this.lib;
    const stage = byId('stage');
    this.renderer = new THREE.WebGLRenderer({ antialias: true, preserveDrawingBuffer: true });
    this.renderer.setPixelRatio(window.devicePixelRatio || 1);
    this.renderer.setClearColor(COLORS.stage);
    stage.append(this.renderer.domElement);
    this.three = new THREE.Scene();
    this.camera = new THREE.PerspectiveCamera(40, 1, 0.001, 1000);

    const extent = this.extent();
    this.bounds = extent;
    const size = Math.max(extent.getSize(new THREE.Vector3()).length(), 1e-3);
    const grid = new THREE.GridHelper(niceGridSize(size * 1.5), 20, COLORS.gridCenter, COLORS.grid);
    grid.position.y = Math.min(0, extent.min.y);
    this.three.add(grid);
    // The axes, drawn over the grid they lie in, at the size of a limb.
    const axes = new THREE.AxesHelper(this.rigCount > 0
      ? 0.6 * Math.max(...this.scene.rigs.map((r) => r.len0 + r.len1), 1e-3) : 0.15 * size);
    axes.scale.z = -1;
    axes.material.depthTest = false;
    axes.renderOrder = 4;
    this.three.add(axes);

    const lineMaterial = (width, opacity) =>
      new LineMaterial({ linewidth: width, vertexColors: true, transparent: opacity < 1, opacity, worldUnits: false });
    this.limbBones = new LineSegments2(new LineSegmentsGeometry(), lineMaterial(3, 0.75));
    this.selectedBones = new LineSegments2(new LineSegmentsGeometry(), lineMaterial(6, 1));
    this.selectedBones.renderOrder = 2;
    for (const bones of [this.limbBones, this.selectedBones]) {
      bones.frustumCulled = false;
      this.three.add(bones);
    }
    // The skeleton lies under the limbs drawn over its bones: pushed back a little in depth.
    const skeletonMaterial = lineMaterial(2, 1);
    Object.assign(skeletonMaterial, { polygonOffset: true, polygonOffsetFactor: 1, polygonOffsetUnits: 4 });
    this.skeletonLines = new LineSegments2(new LineSegmentsGeometry(), skeletonMaterial);
    this.skeletonLines.frustumCulled = false;
    this.three.add(this.skeletonLines);

    const limb = this.scene.rigs.map((r) => Math.max(r.len0 + r.len1, 1e-3));
    this.limbLengths = limb;
    // Joints are round dots of a fixed size on the screen: readable at any zoom, and one vertex
    // each, which a software renderer draws for a thousand rigs as fast as for one.
    const dot = roundDot(THREE);
    const joints = (pixels) => new THREE.Points(new THREE.BufferGeometry(), new THREE.PointsMaterial({
      color: COLORS.joint, size: pixels * (window.devicePixelRatio || 1), sizeAttenuation: false, map: dot, alphaTest: 0.5 }));
    // Many rigs' joints would hide their bones.
    this.joints = joints(this.rigCount > 20 ? 3 : 6);
    this.selectedJoints = joints(12);
    this.controllers = new THREE.InstancedMesh(new THREE.OctahedronGeometry(1),
      new THREE.MeshBasicMaterial({ color: COLORS.controller }), this.rigCount);
    this.skeletonJoints = new THREE.Points(new THREE.BufferGeometry(), new THREE.PointsMaterial({
      color: COLORS.skeletonJoint, size: (this.boneCount > 200 ? 3 : 5) * (window.devicePixelRatio || 1),
      sizeAttenuation: false, map: dot, alphaTest: 0.5 }));
    this.skeletonJoints.frustumCulled = false;
    this.three.add(this.skeletonJoints);
    // The joints' names, as text over the picture; each keeps its own direction.
    this.nameLayer = document.createElement('div');
    this.nameLayer.id = 'joint-names';
    this.nameLabels = this.bones.names.map((name) => {
      const label = document.createElement('bdi');
      label.className = 'joint-name';
      label.textContent = name;
      this.nameLayer.append(label);
      return label;
    });
    stage.append(this.nameLayer);
    for (const object of [this.joints, this.selectedJoints, this.controllers]) {
      object.frustumCulled = false;
      object.renderOrder = 3;
      this.three.add(object);
    }

    this.planes = new THREE.Mesh(new THREE.BufferGeometry(), new THREE.MeshBasicMaterial({
      color: COLORS.plane, transparent: true, opacity: 0.3, side: THREE.DoubleSide, depthWrite: false }));
    this.planes.geometry.setAttribute('position', new THREE.BufferAttribute(new Float32Array(this.rigCount * 18), 3));
    this.planes.frustumCulled = false;
    this.planes.renderOrder = 1;
    this.three.add(this.planes);

    // Every rig's controller path, faint, and the chosen rig's, red where capped. The faint ones
    // take every n-th time when there are many, so that they cost no more than some 50,000
    // segments to draw.
    const stride = Math.max(1, Math.ceil((this.rigCount * this.times.length) / 50000));
    this.paths = new THREE.LineSegments(this.pathGeometry([...Array(this.rigCount).keys()], false, stride),
      new THREE.LineBasicMaterial({ color: COLORS.controller, transparent: true, opacity: 0.3 }));
    this.selectedPath = new THREE.LineSegments(new THREE.BufferGeometry(),
      new THREE.LineBasicMaterial({ vertexColors: true }));
    this.three.add(this.paths, this.selectedPath);
  }

  extent() {
    const { THREE } = this.lib;
    const box = new THREE.Box3();
    const p = new THREE.Vector3();
    const rigs = this.shownRigs();
    for (let f = 0; f < this.times.length; ++f) {
      for (const r of rigs) {
        const at = this.record(f, r);
        for (let j = 0; j <= JOINTS; ++j) {
          const offset = at + (j < JOINTS ? RECORD.joints + 3 * j : RECORD.controller);
          if (this.hasPoint(offset)) box.expandByPoint(this.point(offset, p));
        }
      }
    }
    for (let f = 0; f < this.times.length; ++f) {
      for (let b = 0; b < this.boneCount; ++b) {
        const offset = this.boneOffset(f, b);
        if (this.hasBonePoint(offset)) box.expandByPoint(this.bonePoint(offset, p));
      }
    }
    if (box.isEmpty()) box.set(new THREE.Vector3(-1, -1, -1), new THREE.Vector3(1, 1, 1));
    return box;
  }

  pathGeometry(rigs, colored, stride = 1) {
    const { THREE } = this.lib;
    const positions = [];
    const colors = [];
    const a = new THREE.Vector3();
    const b = new THREE.Vector3();
    const color = new THREE.Color();
    for (const r of rigs) {
      const last = this.times.length - 1;
      for (let start = 0; start < last; start += stride) {
        const f = Math.min(start + stride, last);
        const from = this.record(start, r) + RECORD.controller;
        const to = this.record(f, r) + RECORD.controller;
        if (!this.hasPoint(from) || !this.hasPoint(to)) continue;
        this.point(from, a);
        this.point(to, b);
        positions.push(a.x, a.y, a.z, b.x, b.y, b.z);
        if (colored) {
          const capped = this.values[this.record(f, r) + RECORD.region] === 3;
          color.setHex(capped ? REGIONS[3].color : COLORS.controller);
          colors.push(color.r, color.g, color.b, color.r, color.g, color.b);
        }
      }
    }
    const geometry = new THREE.BufferGeometry();
    geometry.setAttribute('position', new THREE.Float32BufferAttribute(positions, 3));
    if (colored) geometry.setAttribute('color', new THREE.Float32BufferAttribute(colors, 3));
    return geometry;
  }

  buildControls() {
    const { OrbitControls } = this.lib;
    this.controls = new OrbitControls(this.camera, this.renderer.domElement);
    this.controls.enableDamping = false;
    this.controls.screenSpacePanning = true;
    this.controls.addEventListener('change', () => this.render());

    const rigSelect = byId('rig');
    this.scene.rigs.forEach((rig, i) => {
      const option = new Option(isolated(rig.label), String(i));
      option.title = rig.label;
      rigSelect.add(option);
    });
    rigSelect.addEventListener('change', () => this.selectRig(Number(rigSelect.value)));
    rigSelect.disabled = this.rigCount === 0;
    const showAll = byId('show-all');
    showAll.checked = this.showAll;
    showAll.disabled = this.rigCount < 2;
    showAll.addEventListener('change', () => this.setShowAll(showAll.checked));
    const showNames = byId('show-names');
    showNames.checked = this.showNames;
    showNames.disabled = this.boneCount === 0;
    showNames.addEventListener('change', () => this.setShowNames(showNames.checked));
    byId('reset-view').addEventListener('click', () => this.resetCamera());

    const scrub = byId('scrub');
    scrub.max = String(Math.max(0, this.times.length - 1));
    scrub.addEventListener('input', () => {
      this.pause();
      this.setFrame(Number(scrub.value));
    });
    byId('play').addEventListener('click', () => (this.playing ? this.pause() : this.play()));
    byId('step-back').addEventListener('click', () => this.step(-1));
    byId('step-forward').addEventListener('click', () => this.step(1));
    byId('speed').addEventListener('change', (e) => {
      this.speed = Number(e.target.value);
      if (this.playing) this.play();
    });
    window.addEventListener('keydown', (e) => {
      if (e.target instanceof HTMLSelectElement) return;
      // The timeline's slider steps and jumps by itself, and tells us through its input event.
      if (e.target instanceof HTMLInputElement && e.target.type === 'range' && /^(Arrow|Home|End|Page)/.test(e.key)) return;
      const actions = {
        ' ': () => (this.playing ? this.pause() : this.play()),
        ArrowLeft: () => this.step(-1),
        ArrowRight: () => this.step(1),
        Home: () => { this.pause(); this.setFrame(0); },
        End: () => { this.pause(); this.setFrame(this.times.length - 1); },
        r: () => this.resetCamera(),
        R: () => this.resetCamera(),
      };
      const action = actions[e.key];
      if (!action) return;
      e.preventDefault();
      action();
    });
    new ResizeObserver(() => this.resize()).observe(byId('stage'));
    this.fitCanvas();

    const rigs = (this.rigCount === 1 ? '1 rig' : `${this.rigCount} rigs`) +
      (this.boneCount === 1 ? ', 1 bone' : `, ${this.boneCount} bones`);
    const sceneName = document.createElement('bdi');
    sceneName.textContent = this.scene.scene;
    byId('title').replaceChildren('Quellomark view: ', sceneName);
    byId('title').title = this.scene.scene;
    document.title = `${isolated(this.scene.scene)}: Quellomark view`;
    byId('about').textContent = `${rigs}, ${this.times.length} times at ${this.scene.fps} frames per second. ` +
      `Drawn with three.js ${this.scene.three} (MIT licence, in this page's source).`;
  }

  // A new size clears the canvas. The observer calls this after the frame's animation callbacks
  // and before it is painted, so the picture is drawn at once: drawn at the next frame, the frame
  // that shows the new size would be painted blank (a capture that resizes the window, as
  // Chromium's --screenshot does, then catches a blank stage).
  resize() {
    const stage = byId('stage');
    const size = this.renderer.getSize(new this.lib.THREE.Vector2());
    if (size.x === Math.max(1, stage.clientWidth) && size.y === Math.max(1, stage.clientHeight)) return;
    this.fitCanvas();
    this.draw();
  }

  fitCanvas() {
    const stage = byId('stage');
    const width = Math.max(1, stage.clientWidth);
    const height = Math.max(1, stage.clientHeight);
    this.renderer.setSize(width, height, false);
    this.camera.aspect = width / height;
    this.camera.updateProjectionMatrix();
    const pixels = this.renderer.getDrawingBufferSize(new this.lib.THREE.Vector2());
    for (const bones of [this.limbBones, this.selectedBones, this.skeletonLines]) bones.material.resolution.copy(pixels);
  }

  resetCamera() {
    const { THREE } = this.lib;
    const box = this.extent();
    const center = box.getCenter(new THREE.Vector3());
    const radius = Math.max(box.getSize(new THREE.Vector3()).length() / 2, 1e-3);
    const fov = THREE.MathUtils.degToRad(this.camera.fov);
    const fit = Math.min(fov, 2 * Math.atan(Math.tan(fov / 2) * this.camera.aspect));
    const distance = (radius / Math.sin(fit / 2)) * 1.05;
    // From the front, a little from the right and from above.
    const direction = new THREE.Vector3(0.55, 0.4, 1).normalize();
    this.camera.position.copy(center).addScaledVector(direction, distance);
    this.camera.near = distance / 100;
    this.camera.far = distance * 100;
    this.camera.updateProjectionMatrix();
    this.controls.target.copy(center);
    this.controls.update();
    this.render();
  }

  selectRig(rig) {
    if (!(rig >= 0 && rig < this.rigCount)) return;
    this.rig = rig;
    byId('rig').value = String(rig);
    byId('rig').title = this.scene.rigs[rig].label;
    this.selectedPath.geometry.dispose();
    this.selectedPath.geometry = this.pathGeometry([rig], true);
    this.setFrame(this.frame);
    if (!this.showAll) this.resetCamera();
  }

  setShowNames(on) {
    this.showNames = on && this.boneCount > 0;
    byId('show-names').checked = this.showNames;
    this.render();
  }

  setShowAll(all) {
    this.showAll = all && this.rigCount > 1;
    byId('show-all').checked = this.showAll;
    this.setFrame(this.frame);
    this.resetCamera();
  }

  step(delta) {
    this.pause();
    const last = this.times.length - 1;
    this.setFrame(Math.min(last, Math.max(0, this.frame + delta)));
  }

  play() {
    this.pause();
    if (this.times.length < 2) return;
    if (this.frame >= this.times.length - 1) this.setFrame(0);
    this.playing = true;
    byId('play').textContent = 'Pause';
    const startTime = this.times[this.frame];
    const span = this.times[this.times.length - 1] - this.times[0];
    const startClock = performance.now();
    const tick = (now) => {
      if (!this.playing) return;
      let t = startTime + ((now - startClock) / 1000) * this.speed;
      if (t > this.times[this.times.length - 1]) t = this.times[0] + ((t - this.times[0]) % (span || 1));
      this.setFrame(this.frameAt(t));
      this.animation = requestAnimationFrame(tick);
    };
    this.animation = requestAnimationFrame(tick);
  }

  pause() {
    this.playing = false;
    if (this.animation) cancelAnimationFrame(this.animation);
    this.animation = 0;
    byId('play').textContent = 'Play';
  }

  // The last evaluated time not after t.
  frameAt(t) {
    let lo = 0;
    let hi = this.times.length - 1;
    while (lo < hi) {
      const mid = (lo + hi + 1) >> 1;
      if (this.times[mid] <= t) lo = mid;
      else hi = mid - 1;
    }
    return lo;
  }

  setFrame(frame) {
    this.frame = frame;
    byId('scrub').value = String(frame);
    this.updateGeometry();
    this.updateReadout();
    this.render();
  }

  updateGeometry() {
    const { THREE } = this.lib;
    const rigs = this.shownRigs();
    const others = { positions: [], colors: [] };
    const chosen = { positions: [], colors: [] };
    const a = new THREE.Vector3();
    const b = new THREE.Vector3();
    const c = new THREE.Vector3();
    const color = new THREE.Color();
    const matrix = new THREE.Matrix4();
    const hidden = new THREE.Matrix4().makeScale(0, 0, 0);
    for (let i = 0; i < this.rigCount; ++i) this.controllers.setMatrixAt(i, hidden);
    const otherJoints = [];
    const chosenJoints = [];
    const plane = this.planes.geometry.attributes.position.array;
    plane.fill(0);

    for (const r of rigs) {
      const at = this.record(this.frame, r);
      const region = REGIONS[this.values[at + RECORD.region]] || REGIONS[-1];
      color.setHex(region.color);
      const target = r === this.rig ? chosen : others;
      const size = this.limbLengths[r];
      let previous = -1;
      for (let j = 0; j < JOINTS; ++j) {
        const offset = at + RECORD.joints + 3 * j;
        if (!this.hasPoint(offset)) continue;
        this.point(offset, b);
        (r === this.rig ? chosenJoints : otherJoints).push(b.x, b.y, b.z);
        if (previous >= 0) {
          this.point(at + RECORD.joints + 3 * previous, a);
          if (a.distanceToSquared(b) > 0) {
            target.positions.push(a.x, a.y, a.z, b.x, b.y, b.z);
            target.colors.push(color.r, color.g, color.b, color.r, color.g, color.b);
          }
        }
        previous = j;
      }
      if (this.hasPoint(at + RECORD.controller)) {
        this.point(at + RECORD.controller, c);
        this.controllers.setMatrixAt(r, matrix.makeScale(size * 0.045, size * 0.045, size * 0.045).setPosition(c));
      }
      this.bendPlane(at, plane, r * 18);
    }
    setLines(this.limbBones, others);
    setLines(this.selectedBones, chosen);
    this.updateSkeleton();
    this.setPoints(this.joints, otherJoints);
    this.setPoints(this.selectedJoints, chosenJoints);
    this.controllers.instanceMatrix.needsUpdate = true;
    this.planes.geometry.attributes.position.needsUpdate = true;
    this.paths.visible = this.showAll;
  }

  // Each bone's joint, and a line to it from the joint of the bone it hangs from.
  updateSkeleton() {
    const { THREE } = this.lib;
    const a = new THREE.Vector3();
    const b = new THREE.Vector3();
    const color = new THREE.Color(COLORS.skeleton);
    const lines = { positions: [], colors: [] };
    const joints = [];
    for (let i = 0; i < this.boneCount; ++i) {
      const offset = this.boneOffset(this.frame, i);
      if (!this.hasBonePoint(offset)) continue;
      this.bonePoint(offset, b);
      joints.push(b.x, b.y, b.z);
      const parent = this.bones.parents[i];
      if (parent < 0 || !this.hasBonePoint(this.boneOffset(this.frame, parent))) continue;
      this.bonePoint(this.boneOffset(this.frame, parent), a);
      if (a.distanceToSquared(b) > 0) {
        lines.positions.push(a.x, a.y, a.z, b.x, b.y, b.z);
        lines.colors.push(color.r, color.g, color.b, color.r, color.g, color.b);
      }
    }
    setLines(this.skeletonLines, lines);
    this.setPoints(this.skeletonJoints, joints);
  }

  // The names beside their joints, where the camera shows them.
  placeNames() {
    this.nameLayer.hidden = !this.showNames;
    if (!this.showNames) return;
    const { THREE } = this.lib;
    const p = new THREE.Vector3();
    const width = this.renderer.domElement.clientWidth;
    const height = this.renderer.domElement.clientHeight;
    this.nameLabels.forEach((label, i) => {
      const offset = this.boneOffset(this.frame, i);
      let shown = this.hasBonePoint(offset);
      if (shown) {
        this.bonePoint(offset, p).project(this.camera);
        shown = p.z > -1 && p.z < 1 && Math.abs(p.x) <= 1 && Math.abs(p.y) <= 1;
      }
      label.hidden = !shown;
      if (shown) label.style.transform = `translate(${((p.x + 1) / 2) * width}px, ${((1 - p.y) / 2) * height}px)`;
    });
  }

  setPoints(points, positions) {
    const { THREE } = this.lib;
    points.geometry.dispose();
    points.geometry = new THREE.BufferGeometry();
    points.geometry.setAttribute('position', new THREE.Float32BufferAttribute(positions, 3));
  }

  // The rectangle through the root, the elbow and the wrist: the plane the limb bends in. It
  // closes to a line when the limb is straight, where the plane is not defined.
  bendPlane(at, out, index) {
    const { THREE } = this.lib;
    const shoulder = at + RECORD.joints + 3 * 1;
    const elbow = at + RECORD.joints + 3 * 2;
    const wrist = at + RECORD.joints + 3 * 3;
    if (!this.hasPoint(shoulder) || !this.hasPoint(elbow) || !this.hasPoint(wrist)) return;
    const s = this.point(shoulder, new THREE.Vector3());
    const e = this.point(elbow, new THREE.Vector3());
    const w = this.point(wrist, new THREE.Vector3());
    const axis = w.clone().sub(s);
    const length = axis.length();
    if (!(length > 0)) return;
    axis.divideScalar(length);
    const foot = s.clone().addScaledVector(axis, e.clone().sub(s).dot(axis));
    const offset = e.clone().sub(foot);
    const s2 = s.clone().add(offset);
    const w2 = w.clone().add(offset);
    [s, w, w2, s, w2, s2].forEach((p, k) => p.toArray(out, index + 3 * k));
  }

  updateReadout() {
    const time = this.times[this.frame];
    byId('readout-time').textContent = `${fixed(time, 4)} s`;
    byId('readout-frame').textContent = `${frameText(time, this.scene.fps)} (${this.frame + 1}/${this.times.length})`;
    byId('time-label').textContent = `${fixed(time, 4)} s, frame ${frameText(time, this.scene.fps)}`;
    if (this.rigCount === 0) {
      byId('readout-rig').replaceChildren('No Quellomark limb');
      for (const id of ['readout-hand', 'readout-reach', 'readout-cap', ...KEY_NAMES.map((n) => `key-${n}`)]) byId(id).textContent = '-';
      byId('readout-region').dataset.region = 'unbound';
      byId('readout-region-text').textContent = 'the scene\'s skeleton, not wired yet';
      return;
    }
    const at = this.record(this.frame, this.rig);
    const v = this.values;
    const rig = this.scene.rigs[this.rig];
    byId('readout-rig-name').textContent = rig.label;
    byId('readout-rig').title = rig.label;
    KEY_NAMES.forEach((name, i) => {
      const value = v[at + RECORD.keys + i];
      byId(`key-${name}`).textContent = i < 2 ? degrees(value, 3) : fixed(value, 4);
    });
    byId('readout-hand').textContent = fixed(v[at + RECORD.endToController], 5);
    byId('readout-reach').textContent = fixed(v[at + RECORD.reach], 4);
    byId('readout-cap').textContent = fixed(v[at + RECORD.cap], 4);
    byId('readout-handover').textContent = rig.smoothHandover ? 'smooth (Smooth Hand-over on)' : 'default';
    const region = REGIONS[v[at + RECORD.region]] || REGIONS[-1];
    const line = byId('readout-region');
    line.dataset.region = region.name;
    byId('readout-region-text').textContent = region.text;
    if (this.rigCount > 1) {
      let capped = 0;
      for (let r = 0; r < this.rigCount; ++r) if (v[this.record(this.frame, r) + RECORD.region] === 3) ++capped;
      byId('readout-rigs').textContent = `${capped} of ${this.rigCount} rigs capped at this time`;
    }
  }

  // Draws at the next display frame, once however many changes come before it: scrubbing or
  // orbiting faster than the renderer draws then skips pictures instead of queueing them.
  render() {
    if (!this.renderer || this.renderQueued) return;
    this.renderQueued = true;
    requestAnimationFrame(() => {
      this.renderQueued = false;
      this.draw();
    });
  }

  draw() {
    this.renderer.render(this.three, this.camera);
    this.placeNames();
  }

  // Where a point of the scene (in the host's coordinates) shows on the page, in CSS pixels.
  project([x, y, z]) {
    const v = new this.lib.THREE.Vector3(x, y, -z).project(this.camera);
    const rect = this.renderer.domElement.getBoundingClientRect();
    return { x: rect.left + ((v.x + 1) / 2) * rect.width, y: rect.top + ((1 - v.y) / 2) * rect.height };
  }
}

function setLines(lines, { positions, colors }) {
  lines.visible = positions.length > 0;
  if (!lines.visible) return;
  lines.geometry.dispose();
  lines.geometry = new lines.geometry.constructor();
  lines.geometry.setPositions(positions);
  lines.geometry.setColors(colors);
}

// A white disc on a transparent ground, the shape of the joints.
function roundDot(THREE) {
  const canvas = document.createElement('canvas');
  canvas.width = 64;
  canvas.height = 64;
  const context = canvas.getContext('2d');
  context.fillStyle = '#ffffff';
  context.beginPath();
  context.arc(32, 32, 30, 0, 2 * Math.PI);
  context.fill();
  return new THREE.CanvasTexture(canvas);
}

// 1, 2 or 5 times a power of ten, at least the size.
function niceGridSize(size) {
  const power = 10 ** Math.floor(Math.log10(size));
  for (const step of [1, 2, 5, 10]) if (step * power >= size) return step * power;
  return 10 * power;
}

async function main() {
  try {
    // The marks time the page's start in the browser's performance timeline.
    const motion = loadMotion();
    performance.mark('quellomark-motion-read');
    const lib = await loadThree();
    performance.mark('quellomark-library-loaded');
    const canvas = document.createElement('canvas');
    if (!canvas.getContext('webgl2') && !canvas.getContext('webgl'))
      throw new Error('this browser offers no WebGL, which the view draws with');
    const view = new View(lib, motion);
    window.quellomarkView = {
      get frame() { return view.frame; },
      frameCount: view.times.length,
      rigCount: view.rigCount,
      times: view.times,
      boneNames: view.bones.names,
      // The bone's joint at the frame in scene coordinates, as the page holds it.
      bonePosition: (frame, bone) => {
        const i = typeof bone === 'string' ? view.bones.names.indexOf(bone) : bone;
        if (!(i >= 0 && i < view.boneCount)) return null;
        const at = view.boneOffset(frame, i);
        return [...view.bones.values.subarray(at, at + 3)];
      },
      get showNames() { return view.showNames; },
      setShowNames: (on) => view.setShowNames(on),
      setFrame: (frame) => { view.pause(); view.setFrame(frame); },
      selectRig: (rig) => view.selectRig(rig),
      setShowAll: (all) => view.setShowAll(all),
      resetCamera: () => view.resetCamera(),
      project: (point) => view.project(point),
    };
    performance.mark('quellomark-view-ready');
    document.body.dataset.state = 'ready';
  } catch (error) {
    document.body.dataset.state = 'failed';
    showMessage(`The view could not start: ${error.message}`);
    console.error(error);
  }
}

main();
